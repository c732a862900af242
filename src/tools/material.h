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

enum class MaterialSkin : uint8_t {
  pine = 0,
  oak = 1,
  maple = 2,
  walnut = 3,
  cherry = 4,
  mahogany = 5,
  plywood = 6,
  mdf = 7,
  hdpeWhite = 8,
  acrylicClear = 9,
  acrylicWhite = 10,
  acrylicBlack = 11,
  acrylicRed = 12,
  acrylicBlue = 13,
  granite = 14,
  marble = 15,
  slate = 16,
  aluminium = 17,
  brass = 18,
  copper = 19,
  foam = 20,
  solidSurface = 21,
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
  MaterialSkin skin = MaterialSkin::pine;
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
// The row of a skin in materialSkinNames().
constexpr int32_t materialSkinIndex(MaterialSkin skin) { return int32_t(skin); }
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
