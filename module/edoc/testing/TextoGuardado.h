#pragma once
// Golden texts of the TX2 builders' tests: a built text against the file
// <folder>/<name>.tx2, the folder named by an environment variable; with the
// second variable set to "1" the file is written anew instead.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace EDocTX2::testing {

// The lines as one text, each ended by a line feed.
inline std::string junta(const std::vector<std::string>& linhas) {
    std::string s;
    for (const auto& x : linhas) s += x + "\n";
    return s;
}

inline void confereTextoGuardado(const char* variavelPasta, const char* variavelAtualizar, const std::string& nome,
                                 const std::vector<std::string>& linhas) {
    const char* pastaDados = std::getenv(variavelPasta);
    ASSERT_NE(pastaDados, nullptr) << variavelPasta;
    const std::string arquivo = std::string(pastaDados) + "/" + nome + ".tx2";
    const std::string texto = junta(linhas);
    if (const char* a = std::getenv(variavelAtualizar); a && std::string(a) == "1") {
        std::ofstream(arquivo, std::ios::binary) << texto;
        return;
    }
    std::ifstream in(arquivo, std::ios::binary);
    ASSERT_TRUE(in) << arquivo;
    std::stringstream esperado;
    esperado << in.rdbuf();
    EXPECT_EQ(esperado.str(), texto) << nome;
}

} // namespace EDocTX2::testing
