/*
 * Turns a TX2 text into a LoteTx2 by walking it line by line, with a stack of open blocks deciding
 * where a field goes. `le` trims the lines and hands them to `linha`, which opens or closes a
 * document or block, or files a NAME=value pair; `fechaDocumento` moves a finished document into
 * the batch. Blocks that do not pair up raise ErroTx2. `campo` and `tem` then look up fields in
 * one block of the result.
 */
#include "edoc/testing/autoridade/Tx2Blocos.h"

#include "core/ascii.h"

#include <optional>

namespace ClienteEDoc::testing::autoridade {

namespace {

std::string apara(std::string_view s) {
    // Bytes are compared as unsigned so that UTF-8 bytes from 0x80 up, negative as a signed char,
    // are not trimmed like control characters. The trim also takes the "\r" left by a CRLF line.
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

enum class Tipo { NFe, CTe, MDFe };

class Leitor {
public:
    LoteTx2 le(const std::string& texto) {
        std::size_t inicio = 0;
        // With `<=`, a text ending in a line break yields one last empty line, which `linha`
        // skips; `substr` at exactly size() is valid.
        while (inicio <= texto.size()) {
            std::size_t fim = texto.find('\n', inicio);
            if (fim == std::string::npos) fim = texto.size();
            linha(apara(std::string_view(texto).substr(inicio, fim - inicio)));
            inicio = fim + 1;
        }
        // The end of the text closes a CT-e or MDF-e, but an NF-e must have met its SALVAR.
        if (doc_ && tipo_ == Tipo::NFe) throw ErroTx2("Documento aberto com INCLUIR sem o seu SALVAR");
        fechaDocumento();
        return std::move(lote_);
    }

private:
    void linha(const std::string& l) {
        if (l.empty()) return;
        const std::string u = core::ascii::upper(l);
        const bool abre = u == "INCLUIR" || u == "INCLUIRCTE" || u == "INCLUIRENVIMDFE" || u == "INCLUIRENVICTE";
        // Kept before the line is interpreted, so `texto` also has the lines that go to the batch
        // or are ignored.
        if (doc_ && !abre) doc_->texto += l + "\r\n";
        if (u == "INCLUIRENVICTE") {
            fechaDocumento();
            cabecalho_ = true;
            return;
        }
        if (u == "SALVARENVICTE") {
            cabecalho_ = false;
            return;
        }
        if (u == "INCLUIR" || u == "INCLUIRCTE" || u == "INCLUIRENVIMDFE") {
            if (doc_ && tipo_ == Tipo::NFe) throw ErroTx2("INCLUIR dentro de um documento ainda aberto");
            fechaDocumento();
            tipo_ = u == "INCLUIR" ? Tipo::NFe : u == "INCLUIRCTE" ? Tipo::CTe : Tipo::MDFe;
            doc_.emplace();
            doc_->raiz.nome = tipo_ == Tipo::NFe ? "NFe" : tipo_ == Tipo::CTe ? "CTe" : "MDFe";
            doc_->texto = l + "\r\n";
            pilha_ = {&doc_->raiz};
            return;
        }
        if (u == "SALVAR") {
            if (!doc_ || tipo_ != Tipo::NFe) throw ErroTx2("SALVAR sem INCLUIR");
            if (pilha_.size() > 1) throw ErroTx2("Bloco " + pilha_.back()->nome + " não foi fechado antes do SALVAR");
            fechaDocumento();
            return;
        }
        // Checked but not closed: the groups after "salvarCTe" still hang on the same root.
        if (u == "SALVARCTE" || u == "SALVARENVIMDFE") {
            if (!doc_ || pilha_.size() != 1) throw ErroTx2(l + " fora do seu bloco");
            return;
        }
        if (u.rfind("INCLUIR", 0) == 0) {
            std::string grupo = l.substr(7);
            if (u.rfind("INCLUIRPARTE=", 0) == 0) grupo = apara(l.substr(13));
            else if (u == "INCLUIRITEM") grupo = "ITEM";
            else if (u == "INCLUIRCOBRANCA") grupo = "COBRANCA";
            if (!doc_) throw ErroTx2("Grupo " + grupo + " fora de um documento");
            BlocoTx2& pai = *pilha_.back();
            // Growing `pai.blocos` may move its elements, but the stack points to none of them
            // here, as an earlier sibling was popped when it closed. The stored pointers so stay
            // valid.
            pai.blocos.push_back(BlocoTx2{grupo, {}, {}});
            pilha_.push_back(&pai.blocos.back());
            return;
        }
        if (u.rfind("SALVAR", 0) == 0) {
            std::string grupo = l.substr(6);
            if (u.rfind("SALVARPARTE=", 0) == 0) grupo = apara(l.substr(12));
            else if (u == "SALVARITEM") grupo = "ITEM";
            else if (u == "SALVARCOBRANCA") grupo = "COBRANCA";
            if (!doc_ || pilha_.size() < 2 || !core::ascii::equalNoCase(pilha_.back()->nome, grupo))
                throw ErroTx2("Bloco " + grupo + " fechado sem ter sido aberto");
            pilha_.pop_back();
            return;
        }
        const auto igual = l.find('=');
        if (igual == std::string::npos) return;
        const std::string nome = apara(std::string_view(l).substr(0, igual));
        const std::string valor = apara(std::string_view(l).substr(igual + 1));
        const std::string n = core::ascii::upper(nome);
        if (n == "NUMLOTE" || n == "IDLOTE") {
            lote_.lote = valor;
            return;
        }
        if (n == "IGNORARMODO") {
            lote_.ignorarModo = core::ascii::equalNoCase(valor, "true");
            return;
        }
        if (n == "FORMATO" || n == "VERSAO" || cabecalho_ || !doc_) return;
        // "impressora=X" becomes an instruction, "vNF_W16=37.25" a field of the innermost open
        // block.
        if (nome.find('_') == std::string::npos) doc_->instrucoes.emplace_back(nome, valor);
        else pilha_.back()->campos.emplace_back(nome, valor);
    }

    void fechaDocumento() {
        if (!doc_) return;
        if (pilha_.size() > 1) throw ErroTx2("Bloco " + pilha_.back()->nome + " não foi fechado");
        lote_.documentos.push_back(std::move(*doc_));
        doc_.reset();
        pilha_.clear();
    }

    LoteTx2 lote_;
    std::optional<DocumentoTx2> doc_;
    Tipo tipo_ = Tipo::NFe;
    std::vector<BlocoTx2*> pilha_;
    bool cabecalho_ = false;
};

} // namespace

// Looks at this block's own fields, not at nested blocks; of a repeated name the first wins.
std::string BlocoTx2::campo(const std::string& nome) const {
    for (const auto& [n, v] : campos)
        if (core::ascii::equalNoCase(n, nome)) return v;
    return {};
}

// Tells an empty field from an absent one, which `campo` answers alike.
bool BlocoTx2::tem(const std::string& nome) const {
    for (const auto& [n, v] : campos)
        if (core::ascii::equalNoCase(n, nome)) return true;
    return false;
}

LoteTx2 leLoteTx2(const std::string& texto) { return Leitor().le(texto); }

} // namespace ClienteEDoc::testing::autoridade
