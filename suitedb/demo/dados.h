#pragma once
// Random but reproducible Brazilian demo data: names, places, documents.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace suitedb::demo {

// A generator whose sequence depends only on the seed: the standard fixes the
// output of mt19937_64, and the distributions below are ours, so results do not
// depend on the standard library's implementation of its distributions.
class Random {
public:
    explicit Random(std::uint64_t seed);
    std::uint64_t next();
    // Uniform in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi);
    double real();                        // [0, 1)
    bool chance(double p) { return real() < p; }
    template <class T> const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(v.size()) - 1))]; }

private:
    std::mt19937_64 engine_;
};

struct Cidade {
    std::string nome;
    std::string uf;
    std::string cep;     // prefix of five digits
};

const std::vector<Cidade>& cidades();
const std::vector<std::string>& nomesProprios();
const std::vector<std::string>& sobrenomes();

std::string nomePessoa(Random& r);
std::string razaoSocial(Random& r, const std::string& ramo);   // ramo: "FORN", "CLI", "TRANSP", "EMP"
std::string fantasiaDe(const std::string& razao);

// Digits only (14 and 11) with valid check digits, and their usual masks.
std::string cnpjDigitos(Random& r, int filial = 1);
std::string cnpjComFilial(const std::string& cnpj14, int filial);
std::string cpfDigitos(Random& r);
std::string mascaraCnpj(const std::string& d);    // 00.000.000/0000-00
std::string mascaraCpf(const std::string& d);     // 000.000.000-00
std::string inscricaoEstadual(Random& r);
std::string telefone(Random& r);
std::string email(const std::string& nome, const std::string& dominio);
std::string semAcentos(const std::string& s);

struct Material {
    std::string descricao;
    std::string unidade;
    std::string ncm;
};
Material material(Random& r);

} // namespace suitedb::demo
