/*
 * Supplies the made-up values that demo data is built from: random numbers, names, tax documents,
 * contacts and materials. The generating functions take the caller's Random by reference and
 * advance it, so a result depends on the seed and on all the draws made before it; adding or
 * removing a draw changes what follows. Names and materials combine picks from fixed lists, while
 * CPF and CNPJ numbers are random digits completed with computed check digits. Those two are built
 * as bare digits, and separate functions add the punctuation.
 */
#include "suitedb/demo/dados.h"

#include <cctype>

#include "core/utf.h"

namespace suitedb::demo {

// ---- random ----

Random::Random(std::uint64_t seed) : engine_(seed) {}

std::uint64_t Random::next() { return engine_(); }

// Both ends are included. An empty or reversed range returns lo without drawing, so it leaves the
// sequence where it was.
std::int64_t Random::between(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    // The one added counts the upper end: 0 to 9 is a span of 10.
    std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // The limit is a multiple of the span, and draws at or above it are repeated. For a span of
    // 10, UINT64_MAX % 10 is 5, so the topmost six values are refused; keeping them would favour
    // remainders 0 to 5.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;   // no modulo bias
    std::uint64_t v;
    do v = next(); while (v >= limit);
    return lo + static_cast<std::int64_t>(v % span);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result can be
// 0 but never reaches 1.
double Random::real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// ---- reference lists ----

const std::vector<Cidade>& cidades() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The postal prefixes are text because a number would lose the leading zero of "01310".
    static const std::vector<Cidade> c = {
        {"São Paulo", "SP", "01310"}, {"Campinas", "SP", "13010"}, {"Ribeirão Preto", "SP", "14010"},
        {"Presidente Prudente", "SP", "19010"}, {"São José do Rio Preto", "SP", "15010"},
        {"Rio de Janeiro", "RJ", "20040"}, {"Belo Horizonte", "MG", "30130"}, {"Uberlândia", "MG", "38400"},
        {"Curitiba", "PR", "80010"}, {"Londrina", "PR", "86010"}, {"Maringá", "PR", "87013"},
        {"Porto Alegre", "RS", "90010"}, {"Passo Fundo", "RS", "99010"}, {"Chapecó", "SC", "89801"},
        {"Florianópolis", "SC", "88010"}, {"Goiânia", "GO", "74003"}, {"Rio Verde", "GO", "75901"},
        {"Campo Grande", "MS", "79002"}, {"Dourados", "MS", "79800"}, {"Cuiabá", "MT", "78005"},
        {"Rondonópolis", "MT", "78700"}, {"Barra do Garças", "MT", "78600"}, {"Salvador", "BA", "40010"},
        {"Feira de Santana", "BA", "44001"}, {"Recife", "PE", "50010"}, {"Fortaleza", "CE", "60010"},
        {"Belém", "PA", "66010"}, {"Marabá", "PA", "68500"}, {"Araguaína", "TO", "77803"},
        {"Ji-Paraná", "RO", "76900"}, {"Palmas", "TO", "77001"}, {"Manaus", "AM", "69005"},
    };
    return c;
}

const std::vector<std::string>& nomesProprios() {
    static const std::vector<std::string> n = {
        "Ana", "Bruno", "Carla", "Daniel", "Eduarda", "Felipe", "Gabriela", "Henrique", "Isabela", "João",
        "Juliana", "Lucas", "Mariana", "Marcos", "Natália", "Otávio", "Paula", "Rafael", "Renata", "Sérgio",
        "Tatiane", "Vinícius", "Aline", "Rodrigo", "Fernanda", "Gustavo", "Letícia", "Márcio", "Patrícia",
        "Thiago", "Camila", "André", "Beatriz", "Cláudio", "Débora", "Fábio", "Helena", "Leandro", "Luciana",
    };
    return n;
}

const std::vector<std::string>& sobrenomes() {
    static const std::vector<std::string> s = {
        "Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima", "Gomes",
        "Costa", "Ribeiro", "Martins", "Carvalho", "Almeida", "Lopes", "Soares", "Fernandes", "Vieira",
        "Barbosa", "Rocha", "Dias", "Nascimento", "Andrade", "Moreira", "Nunes", "Marques", "Machado", "Mendes",
        "Freitas", "Cardoso", "Ramos", "Gonçalves", "Santana", "Teixeira", "Moraes", "Zanella", "Bortolini",
    };
    return s;
}

std::string nomePessoa(Random& r) {
    std::string n = r.pick(nomesProprios()) + " " + r.pick(sobrenomes());
    // The extra surname is a separate pick and may repeat the first.
    if (r.chance(0.4)) n += " " + r.pick(sobrenomes());
    return n;
}

std::string razaoSocial(Random& r, const std::string& ramo) {
    static const std::vector<std::string> forn = {
        "Agropecuária", "Comércio de Embalagens", "Distribuidora de Insumos", "Indústria de Condimentos",
        "Comércio de Produtos Veterinários", "Fazenda", "Laticínios", "Metalúrgica", "Química Industrial",
        "Papelaria e Suprimentos", "Comércio de Peças", "Madeireira", "Refrigeração Industrial",
    };
    static const std::vector<std::string> cli = {
        "Supermercado", "Açougue e Casa de Carnes", "Mercearia", "Restaurante", "Churrascaria",
        "Atacadista", "Comércio de Alimentos", "Padaria e Confeitaria", "Hipermercado", "Empório",
    };
    static const std::vector<std::string> transp = {"Transportes", "Logística", "Transportadora", "Cargas e Fretes"};
    static const std::vector<std::string> emp = {"Frigorífico", "Indústria de Alimentos", "Distribuidora de Carnes",
                                                 "Alimentos"};
    // "Ltda" fills three of the six places to make it the commonest legal form.
    static const std::vector<std::string> sufixo = {"Ltda", "Ltda", "Ltda", "S.A.", "EIRELI", "ME"};
    // A branch other than the three named here falls through to the company list.
    const auto& base = ramo == "FORN" ? forn : ramo == "CLI" ? cli : ramo == "TRANSP" ? transp : emp;
    std::string nome = r.pick(base) + " " + r.pick(sobrenomes());
    // The city is tried only when no second surname was added, so it appears in about 0.65 * 0.3,
    // or 20%, of the names.
    if (r.chance(0.35)) nome += " & " + r.pick(sobrenomes());
    else if (r.chance(0.3)) nome += " " + r.pick(cidades()).nome;
    return nome + " " + r.pick(sufixo);
}

std::string fantasiaDe(const std::string& razao) {
    // The legal name without its legal form, at most 60 characters.
    std::string f = razao;
    for (const char* s : {" Ltda", " S.A.", " EIRELI", " ME"}) {
        auto p = f.rfind(s);
        // Cuts only at the very end of the name. In "Mercearia Silva Ltda" the form is found at
        // 15, and 15 + 5 is the full length of 20, leaving "Mercearia Silva".
        if (p != std::string::npos && p + std::string(s).size() == f.size()) f = f.substr(0, p);
    }
    if (f.size() > 60) f = f.substr(0, 60);
    return f;
}

namespace {

// Modulo 11 check digit for CPF and CNPJ. The weights are matched to the digits from the left, so
// there must be at least one for each digit.
int dv(const std::string& digits, const std::vector<int>& weights) {
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * weights[i];
    int r = sum % 11;
    // Remainders 0 and 1 both give 0, since 11 minus them would not fit in one digit.
    return r < 2 ? 0 : 11 - r;
}

// The second digit also covers the first, hence the extra weight and the fixed order. For
// 112223330001 the sums are 102 and 120, the remainders 3 and 10, and the digits 8 and 1.
std::string cnpjCheck(const std::string& base12) {
    std::string d = base12;
    d += static_cast<char>('0' + dv(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    d += static_cast<char>('0' + dv(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return d;
}

std::string digits(Random& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.between(0, 9));
    return s;
}

// Pads with zeros, so 1 becomes "0001". The modulo keeps larger numbers to four digits, as the
// padding length would otherwise go below zero: 12345 becomes "2345".
std::string fourDigits(int n) {
    std::string s = std::to_string(n % 10000);
    return std::string(4 - s.size(), '0') + s;
}

} // namespace

std::string cnpjDigitos(Random& r, int filial) {
    std::string root;
    // A root of one repeated digit, such as 11111111, is drawn again.
    do root = digits(r, 8); while (root == std::string(8, root[0]));
    return cnpjCheck(root + fourDigits(filial));
}

// Keeps the eight-digit root, so the branches belong to one company, and computes the check digits
// anew. From 11222333000181, branch 2 gives 11222333000262. The input must be without punctuation.
std::string cnpjComFilial(const std::string& cnpj14, int filial) {
    return cnpjCheck(cnpj14.substr(0, 8) + fourDigits(filial));
}

std::string cpfDigitos(Random& r) {
    std::string d;
    do d = digits(r, 9); while (d == std::string(9, d[0]));
    // As with the CNPJ, the second digit takes in the first. For 111444777 the sum 162 leaves 8
    // and gives 3; then 204 leaves 6 and gives 5.
    d += static_cast<char>('0' + dv(d, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    d += static_cast<char>('0' + dv(d, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return d;
}

// Expects the 14 bare digits: 11222333000181 becomes 11.222.333/0001-81.
std::string mascaraCnpj(const std::string& d) {
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

std::string mascaraCpf(const std::string& d) {
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

// Twelve random digits in groups of three, with no check digit computed.
std::string inscricaoEstadual(Random& r) { return digits(r, 3) + "." + digits(r, 3) + "." + digits(r, 3) + "." + digits(r, 3); }

std::string telefone(Random& r) {
    return "(" + std::to_string(r.between(11, 99)) + ") " + std::to_string(r.between(2, 9)) + digits(r, 3) + "-" + digits(r, 4);
}

std::string semAcentos(const std::string& s) {
    static const std::vector<std::pair<std::string, char>> map = {
        {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'}, {"ó", 'o'},
        {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ü", 'u'}, {"ç", 'c'}, {"Á", 'A'}, {"É", 'E'}, {"Í", 'I'},
        {"Ó", 'O'}, {"Ú", 'U'}, {"Ç", 'C'}, {"Â", 'A'}, {"Ê", 'E'}, {"Ô", 'O'}, {"Ã", 'A'}, {"Õ", 'O'},
    };
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        // An accented letter takes more than one byte in UTF-8, so whole sequences are compared
        // and the index moves on by the length of the match.
        for (const auto& [from, to] : map)
            if (s.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                done = true;
                break;
            }
        // Bytes outside the map are copied unchanged, one at a time.
        if (!done) out += s[i++];
    }
    return out;
}

std::string email(const std::string& nome, const std::string& dominio) {
    std::string local;
    for (char c : core::lower(semAcentos(nome))) {
        // The cast is needed because isalnum is undefined for negative values, which bytes of a
        // multi-byte character can be where char is signed.
        if (std::isalnum(static_cast<unsigned char>(c))) local += c;
        else if (c == ' ' && !local.empty() && local.back() != '.') local += '.';
    }
    while (!local.empty() && local.back() == '.') local.pop_back();
    // Spaces become single dots and other signs vanish: "João & Silva" gives "joao.silva", as the
    // space after the ampersand finds a dot already there.
    return local + "@" + dominio;
}

Material material(Random& r) {
    struct Base { const char* nome; const char* unidade; const char* ncm; };
    static const std::vector<Base> bases = {
        {"Embalagem plástica a vácuo", "PC", "39232190"}, {"Caixa de papelão ondulado", "UN", "48191000"},
        {"Sal grosso", "KG", "25010020"}, {"Condimento para carnes", "KG", "21039021"},
        {"Detergente alcalino clorado", "LT", "34022000"}, {"Luva nitrílica", "PC", "40151900"},
        {"Faca de desossa", "UN", "82119200"}, {"Gancho de aço inox", "UN", "73269090"},
        {"Óleo lubrificante", "LT", "27101932"}, {"Etiqueta adesiva", "UN", "48211000"},
        {"Filme stretch", "KG", "39206219"}, {"Bota de PVC", "PC", "64019200"},
        {"Avental impermeável", "UN", "39262000"}, {"Gás refrigerante", "KG", "29037100"},
        {"Correia transportadora", "MT", "40101900"}, {"Ração bovina", "SC", "23099090"},
        {"Vacina contra febre aftosa", "UN", "30023000"}, {"Bandeja de isopor", "UN", "39231090"},
        {"Papel toalha interfolha", "CX", "48182000"}, {"Rolamento de esferas", "UN", "84821010"},
    };
    static const std::vector<std::string> variantes = {
        "", "tipo A", "tipo B", "grande", "pequeno", "médio", "reforçado", "premium", "industrial", "20 x 30 cm",
        "30 x 40 cm", "5 L", "25 kg", "branco", "azul", "nº 8", "nº 10",
    };
    // Name and variant are picked independently, so odd pairings can occur; the unit and the NCM
    // code come from the base and stay consistent with the name.
    const Base& b = r.pick(bases);
    std::string v = r.pick(variantes);
    Material m;
    // The empty variant gives the plain name, without a trailing space.
    m.descricao = v.empty() ? b.nome : std::string(b.nome) + " " + v;
    m.unidade = b.unidade;
    m.ncm = b.ncm;
    return m;
}

} // namespace suitedb::demo
