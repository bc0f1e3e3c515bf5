#pragma once
// The SQL of a coupon's tag queries (U_PDV_tx2_sql.cpp).
#include <string>

namespace PDV::sql {

std::string TagsNFCe();
std::string TagsNFCeSomaTotais();
std::string TagsNFCeItem();
std::string ParteNFCe();
std::string ParteYB();
std::string TagsNFCeExtra();
std::string ExisteCST900();

} // namespace PDV::sql
