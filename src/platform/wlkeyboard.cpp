// Wayland keys through libxkbcommon: the compositor's keymap, modifier bits, key codes at level 0,
// typed characters with dead keys and compose sequences for the user's locale.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

namespace {

// Turns key codes into queued input events by way of the xkb keymap and state held in wlState().
// loadKeymap must have succeeded first: until then updateModifiers leaves no bits set, keyAtLevel0
// gives Key::unknown and keyText gives 0. keyPressEvent copies the modifier bits last stored by
// updateModifiers, so that has to run after each modifier change and before the key press it
// affects.
constexpr int kKeymapTextFormat = 1;
constexpr int kEffectiveModifiers = 1 << 3;

bool composeFunctionsFound() {
  return api.xkb_compose_table_new_from_locale && api.xkb_compose_state_new && api.xkb_compose_state_feed &&
         api.xkb_compose_state_reset && api.xkb_compose_state_get_status && api.xkb_compose_state_get_one_sym;
}

// The result is later cast to int32_t for InputEvent::rune, where a value above 0x7FFFFFFF would
// turn negative.
uint32_t checkedCodePoint(uint32_t c) {
  if (c > 0x7FFFFFFFu) throw std::range_error("negative code point from the keyboard library");
  return c;
}

}  // namespace

std::string composeLocale() {
  // The environment alone: the program never sets its locale from it.
  const char* all = std::getenv("LC_ALL");
  // A variable set to an empty string counts as unset: with LC_ALL empty and LC_CTYPE=de_DE.UTF-8
  // the result is de_DE.UTF-8.
  if (all && *all) return all;
  const char* ctype = std::getenv("LC_CTYPE");
  if (ctype && *ctype) return ctype;
  const char* lang = std::getenv("LANG");
  return lang ? lang : "C";
}

// Takes ownership of fd and closes it on every path. A keymap that can't be read or compiled
// leaves the previous one in force.
void loadKeymap(int fd, uint32_t size) {
  WaylandState& s = wlState();
  // A size past the end of the file would fault on reading the mapping.
  struct stat st {};
  if (size == 0 || fstat(fd, &st) != 0 || st.st_size < off_t(size)) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // The text must end within the mapping: the library reads up to its terminating zero.
  const bool terminated = memchr(text, 0, size) != nullptr;
  if (!s.xkbContext) s.xkbContext = api.xkb_context_new(0);
  void* keymap = terminated && s.xkbContext
                     ? api.xkb_keymap_new_from_string(s.xkbContext, static_cast<const char*>(text), kKeymapTextFormat, 0)
                     : nullptr;
  munmap(text, size);
  if (!keymap) return;
  // Releasing the old pair waits until the new keymap has compiled.
  if (s.xkbState) api.xkb_state_unref(s.xkbState);
  if (s.xkbKeymap) api.xkb_keymap_unref(s.xkbKeymap);
  s.xkbKeymap = keymap;
  s.xkbState = api.xkb_state_new(keymap);
  // Created once and kept across later keymaps, because it depends on the locale and not on the
  // layout.
  if (!s.composeState && composeFunctionsFound()) {
    void* table = api.xkb_compose_table_new_from_locale(s.xkbContext, composeLocale().c_str(), 0);
    if (table) s.composeState = api.xkb_compose_state_new(table, 0);
  }
}

void updateModifiers() {
  WaylandState& s = wlState();
  s.modifiers = 0;
  if (!s.xkbState) return;
  const std::pair<const char*, uint8_t> names[] = {
      {"Shift", modShift}, {"Control", modControl}, {"Mod1", modAlt}, {"Mod4", modSuper}};
  for (auto [name, bit] : names)
    if (api.xkb_state_mod_name_is_active(s.xkbState, name, kEffectiveModifiers) > 0) s.modifiers |= bit;
}

// Layout 0, level 0 ignores the held modifiers and the active layout, so Shift+A and A report the
// same key.
Key keyAtLevel0(uint32_t keycode) {
  WaylandState& s = wlState();
  if (!s.xkbKeymap) return Key::unknown;
  const uint32_t* syms = nullptr;
  int n = api.xkb_keymap_key_get_syms_by_level(s.xkbKeymap, keycode, 0, 0, &syms);
  if (n <= 0 || !syms) return Key::unknown;
  return keyFromKeysym(syms[0]);
}

uint32_t keyText(uint32_t keycode) {
  WaylandState& s = wlState();
  if (!s.xkbState) return 0;
  uint32_t sym = api.xkb_state_key_get_one_sym(s.xkbState, keycode);
  // A result of 1 means the symbol was accepted. Modifier keys are ignored by the compose state,
  // so pressing Shift in mid-sequence doesn't cancel it.
  if (s.composeState && api.xkb_compose_state_feed(s.composeState, sym) == 1) {
    switch (api.xkb_compose_state_get_status(s.composeState)) {
      case 1: return 0;  // composing
      case 3:            // cancelled
        api.xkb_compose_state_reset(s.composeState);
        return 0;
      case 2: {  // composed
        uint32_t composed = api.xkb_compose_state_get_one_sym(s.composeState);
        api.xkb_compose_state_reset(s.composeState);
        return checkedCodePoint(api.xkb_keysym_to_utf32(composed));
      }
      default: break;
    }
  }
  return checkedCodePoint(api.xkb_state_key_get_utf32(s.xkbState, keycode));
}

void keyPressEvent(WlWindow& w, uint32_t keycode, bool repeat) {
  const uint8_t m = wlState().modifiers;
  InputEvent down;
  down.kind = InputEventKind::keyDown;
  down.key = keyAtLevel0(keycode);
  down.modifiers = m;
  down.continues = repeat ? 1 : 0;
  w.queue.push_back(down);
  // Called even when the text will be dropped, since it also advances the compose sequence.
  const uint32_t c = keyText(keycode);
  // Ctrl+C yields 3 and fails the first test; Alt+A yields 97 and is stopped by the modifier mask.
  // The 0 from an unfinished compose sequence is dropped here too.
  if (c >= 32 && c != 127 && !(m & (modControl | modAlt))) {
    InputEvent text;
    text.kind = InputEventKind::text;
    text.rune = static_cast<int32_t>(c);
    text.modifiers = m;
    w.queue.push_back(text);
  }
}

}  // namespace mirsel
