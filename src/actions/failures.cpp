/*
 * Classifies a captured exception by rethrowing it and seeing which handler takes it; the lost
 * graphics device is tested first, so no later handler can claim it.
 */
#include "actions/failures.h"

#include <new>
#include <system_error>

#include "base/errors.h"

namespace mirsel {

bool isOrdinaryFailure(std::exception_ptr e) {
  // Rethrowing a null exception pointer is undefined behaviour.
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const GpuLostError&) {
    return false;
  } catch (const ValueError&) {
    return true;
  } catch (const OpStopped&) {
    return true;
  } catch (const IndexError&) {
    return true;
  } catch (const OverflowError&) {
    return true;
  } catch (const OSError&) {
    return true;
  } catch (const ConversionError&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace mirsel
