// The version record of the program.
#pragma once

namespace vlk::resources {

inline constexpr char kFileVersion[] = "1.0.0.1";            // file and product version
inline constexpr char kFileVersionText[] = "1, 0, 0, 1";     // as the record's texts spell it
inline constexpr char kInternalName[] = "vlkconv";           // InternalName
inline constexpr char kOriginalFilename[] = "vlkconv.EXE";   // OriginalFilename
inline constexpr char kFileDescription[] = "vlkconv MFC ｱﾌﾟﾘｹｰｼｮﾝ";  // FileDescription
inline constexpr char kProductName[] = "vlkconv ｱﾌﾟﾘｹｰｼｮﾝ";          // ProductName
inline constexpr char kCompanyName[] = "";                   // CompanyName
inline constexpr char kLegalTrademarks[] = "";               // LegalTrademarks

}  // namespace vlk::resources
