// Stock materials of the user's material database: the name that links a material to the tools'
// per-material rates, the skin that paints the stock in the 3D view and the simulation, notes, and
// the price from which quotes cost a piece of stock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace mirsel {

enum MaterialSkin : uint8_t {
  msPine = 0,
  msOak = 1,
  msMaple = 2,
  msWalnut = 3,
  msCherry = 4,
  msMahogany = 5,
  msPlywood = 6,
  msMdf = 7,
  msHdpeWhite = 8,
  msAcrylicClear = 9,
  msAcrylicWhite = 10,
  msAcrylicBlack = 11,
  msAcrylicRed = 12,
  msAcrylicBlue = 13,
  msGranite = 14,
  msMarble = 15,
  msSlate = 16,
  msAluminium = 17,
  msBrass = 18,
  msCopper = 19,
  msFoam = 20,
  msSolidSurface = 21,
};

enum class PriceUnit : uint8_t {
  noPrice = 0,
  perSheet = 1,
  perSquareMetre = 2,
  perSquareFoot = 3,
  perCubicMetre = 4,
  perBoardFoot = 5,
};

struct MaterialData {
  std::string name;
  MaterialSkin skin = msPine;
  std::string notes;
  double price = 0;
  PriceUnit priceBy = PriceUnit::noPrice;
  // Identity and change time for merging the material library file; not part of the material JSON.
  std::string uid;
  double modified = 0;
};

using Material = std::shared_ptr<MaterialData>;

// The parameters of the stock pattern shader for one skin.
struct SkinPattern {
  double ringSpacing = 8;
  double contrast = 0.12;
  double amount = 0.015;
  double slate = 1;
};

std::string materialSkinName(MaterialSkin skin);
std::string priceUnitName(PriceUnit unit);
MaterialSkin parseMaterialSkin(std::string_view text);
std::vector<std::string> materialSkinNames();
std::array<float, 3> skinBaseColor(MaterialSkin skin);
SkinPattern skinPattern(MaterialSkin skin);
int32_t skinPatternKind(MaterialSkin skin);

Json materialToJson(const MaterialData& m);
Material materialFromJson(const Json& node);

std::vector<Material> defaultMaterials();
// The first material named `name` without regard to ASCII letter case, or nullptr.
Material findMaterialByName(const std::vector<Material>& materials, std::string_view name);
// The cost of a w × h × t mm piece of stock; 0 without a material or a price.
double materialCost(const Material& m, double w, double h, double t);

}  // namespace mirsel
