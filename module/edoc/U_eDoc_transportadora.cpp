// The carrier e-mail of the shipping-list page.
#include "edoc/U_eDoc_transportadora.h"

#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace EDocTransportadora {

namespace {

const char* const kCRLF = "\r\n";

std::string geral(double v) { return core::floatToStr(v); }

// The date of the row as the message writes it; empty without one.
std::string data(const db::DataSet& d, const char* campo) {
    // A row without the date gives an empty string, so the "Data:" line of the entry stays in the
    // message with nothing after it.
    const auto dia = campos::data(d, campo);
    return dia ? core::formatDateTime("dd/mm/yyyy", *dia) : std::string();
}

// The entry of the row's note in the message's list.
std::string entrada(const db::DataSet& q) {
    // Pure text building: the cursor is only read here, and the caller moves it. The doubled line
    // break at the end leaves a blank line between one note and the next.
    return std::string("     Pedido: ") + campos::texto(q, "SEQUENCIAL_PEDIDO") + kCRLF +
           "     Nota: " + campos::texto(q, "NOTA_SAIDA") + kCRLF + "     Data: " + data(q, "DATA_EMISSAO") + kCRLF +
           "     Chave de Acesso: " + campos::texto(q, "CHAVE_ACESSO") + kCRLF +
           "     Peso Bruto: " + campos::texto(q, "PESO_BRUTO") + " Kg " + kCRLF + "     Valor Total: R$ " +
           campos::texto(q, "VALOR_TOTAL") + kCRLF + kCRLF;
}

} // namespace

// Replaces the markers in the order given, ignoring case. Each pair works on the result of the
// pair before it, so a value that itself contains a later marker is expanded too, while text
// inserted for a marker is not searched again for that same marker.
std::string substituirMarcadores(const std::string& textoOriginal,
                                 const std::vector<std::pair<std::string, std::string>>& marcadores) {
    std::string r = textoOriginal;
    for (const auto& [de, para] : marcadores) {
        // An empty marker would match at every position without moving p forward, and the inner
        // loop would never end.
        if (de.empty()) continue;
        const std::string d = core::upper(de);
        std::string saida;
        std::size_t p = 0;
        // The search runs on the upper-cased copy but the pieces are cut from r, so both must have
        // the same byte offsets. The copy is rebuilt per marker because r has changed.
        const std::string u = core::upper(r);
        for (std::size_t q = u.find(d); q != std::string::npos; q = u.find(d, p)) {
            saida += r.substr(p, q - p) + para;
            // Resumes after the marker. With "Placa <PLACA_VEICULO>!" and the value ABC1234, q is
            // 6, saida becomes "Placa ABC1234", p becomes 6 + 15 = 21, and the tail adds "!".
            p = q + de.size();
        }
        r = saida + r.substr(p);
    }
    return r;
}

EmailTransportadora::EmailTransportadora(Log log) : Q_Transportadora("Q_Transportadora"), log_(std::move(log)) {
    framework::NaConexaoModulo(Q_Transportadora);
    // The filter goes through the shipping list, not the note: one note under key 15 brings in the
    // other notes of its list as well. The order by SEQUENCIAL_ROMANEIO is required, because the
    // sending loop closes a message when that number changes.
    Q_Transportadora.setSql(
        "SELECT V.SEQUENCIAL_ROMANEIO, T.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, E.E_MAIL, V.SEQUENCIAL_PEDIDO,\n"
        "       V.NOTA_SAIDA, V.DATA_EMISSAO, V.CHAVE_ACESSO, V.PESO_BRUTO, V.VALOR_TOTAL, V.PLACA_VEICULO,\n"
        "       T.RAZAO_SOCIAL\n"
        "  FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
        "  JOIN VELTA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = V.SEQUENCIAL_TRANSPORTADORA\n"
        "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = T.ID_ENTIDADE\n"
        " WHERE NVL(T.ENVIAR_EMAIL_TRANSPORTADORA, 0) = 1\n"
        "   AND V.SEQUENCIAL_ROMANEIO IN (SELECT V2.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.V_NOTAS_ROMANEIO V2\n"
        "                                  WHERE V2.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C\n"
        "                                                               WHERE C.CHAVE = 15))\n"
        " ORDER BY V.SEQUENCIAL_ROMANEIO DESC, V.NOTA_SAIDA");
}

// Walks notas from start to end and leaves its cursor there; the rows must carry CODIGO_EMPRESA
// and ID_NOTA_FISCAL. Messages are not mailed here but written as rows of VELTA.NOTIFICACAO with
// ENVIADO 0.
void EmailTransportadora::EnviarEmailTransportadora(db::DataSet& notas) {
    // 1. The authorised notes under key 15.
    Q_Transportadora.close();
    // Numbers left under key 15 by an earlier run would pull their shipping lists into this one,
    // so the key is emptied before it is filled.
    Funcoes::LimpaClausulaIn(15);
    // The state is the note's as it now stands: the selection was read
    // before the send that authorised its notes.
    auto situacao = framework::ConsultaModulo(
        "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL", "Q_SituacaoTransp");
    // Declared outside the loop because the later queries and inserts still need them; with no
    // rows both remain 0.
    double empresa = 0, chave = 0;
    for (notas.first(); !notas.eof(); notas.next()) {
        empresa = campos::numero(notas, "CODIGO_EMPRESA");
        chave = campos::numero(notas, "ID_NOTA_FISCAL");
        situacao->close();
        situacao->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(chave));
        situacao->open();
        // A note that is not found, or whose state is anything but "A", does not bring its
        // shipping list in by itself.
        if (!situacao->isEmpty() && campos::texto(*situacao, "SITUACAO") == "A")
            Funcoes::InsereClausulaIn(15, core::Variant(chave));
    }
    // 2, 3.
    Q_Transportadora.open();
    // Nothing to send, either because no note was authorised or because no carrier involved has
    // the e-mail option on; the start and end lines are then not logged.
    if (Q_Transportadora.isEmpty()) return;
    log_("Enviando e-mail para Transportadora ...", ui::clBlack);

    auto autoTexto = framework::ConsultaModulo(
        "SELECT ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO FROM VELTA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID_AUTO_TEXTO",
        "qryAutoTexto");
    // Gives one row per address of the carrier, with the company's sender repeated on it. The
    // inner joins leave it empty when the carrier has no address or the company does not exist.
    auto enderecos = framework::ConsultaModulo(
        "SELECT EM.MAIL_FATURAMENTO_SAIDA REMETENTE, EE.EMAIL DESTINO, EM.RAZAO_SOCIAL\n"
        "  FROM VELTA_VEN.TRANSPORTADORA T\n"
        "  JOIN VELTA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = T.ID_ENTIDADE\n"
        "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        " WHERE T.SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA\n"
        " ORDER BY EE.ID_ENTIDADE_EMAIL",
        "Q_DadosEmailTransp");
    auto nomeEmpresa = framework::ConsultaModulo(
        "SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA", "Q_EmpresaTransp");
    nomeEmpresa->paramByName("CODIGO_EMPRESA").setValue(core::Variant(empresa));
    nomeEmpresa->open();
    const std::string razaoEmpresa =
        nomeEmpresa->isEmpty() ? std::string() : campos::texto(*nomeEmpresa, "RAZAO_SOCIAL");

    db::Query& q = Q_Transportadora;
    q.first();
    // There is no next() at this level: the inner do loop moves the cursor by at least one row per
    // pass, so the continue statements below cannot repeat a message.
    while (!q.eof()) {
        // a. A message starts: the template and the carrier's addresses.
        const double romaneio = campos::numero(q, "SEQUENCIAL_ROMANEIO");
        autoTexto->close();
        autoTexto->paramByName("ID_AUTO_TEXTO").setValue(q.fieldByName("ID_AUTO_TEXTO").value());
        autoTexto->open();
        enderecos->close();
        enderecos->paramByName("CODIGO_EMPRESA").setValue(core::Variant(empresa));
        enderecos->paramByName("SEQUENCIAL_TRANSPORTADORA").setValue(q.fieldByName("SEQUENCIAL_TRANSPORTADORA").value());
        enderecos->open();
        // Taken before the inner loop moves the cursor, while the row is still the first one of
        // this message.
        const std::vector<std::pair<std::string, std::string>> marcadores = {
            {"<placa_veiculo>", campos::texto(q, "PLACA_VEICULO")},
            {"<sequencial_romaneio>", geral(romaneio)},
            {"<razao_social_empresa>", razaoEmpresa},
            {"<razao_social_transportadora>", campos::texto(q, "RAZAO_SOCIAL")},
        };
        const bool comTexto = !autoTexto->isEmpty();
        const std::string assunto =
            comTexto ? substituirMarcadores(campos::texto(*autoTexto, "ASSUNTO"), marcadores) : "";
        std::string mensagem = comTexto ? substituirMarcadores(campos::texto(*autoTexto, "MENSAGEM"), marcadores) : "";

        // b, c. The notes of the message.
        std::string lista;
        int contador = 0;
        double transportadora = 0;
        // Stops at the end of the data, at another shipping list or at the limit. With a limit of
        // 10, a list of 12 notes gives one message of 10 and, on the next outer pass, one of 2.
        do {
            lista += entrada(q);
            transportadora = campos::numero(q, "SEQUENCIAL_TRANSPORTADORA");
            ++contador;
            q.next();
        } while (!q.eof() && campos::numero(q, "SEQUENCIAL_ROMANEIO") == romaneio && contador < kNotasPorMensagem);
        // The mark is added only if the next row belongs to the same list; a list with exactly
        // kNotasPorMensagem notes ends without it.
        if (contador == kNotasPorMensagem && !q.eof() && campos::numero(q, "SEQUENCIAL_ROMANEIO") == romaneio)
            lista += "CONTINUE...";

        // d. The message to every address.
        mensagem = substituirMarcadores(mensagem, {{"<lista_dados_notas>", lista}});
        // Tested after the rows were consumed, so a carrier without a template loses only its own
        // message and the run goes on.
        if (!comTexto) {
            log_("Texto de E-mail da Transportadora (" + geral(transportadora) + ") não configurado!", ui::clBlack);
            continue;
        }
        if (enderecos->isEmpty()) {
            log_("Nenhum e-mail da Transportadora (" + geral(transportadora) + ") configurado!", ui::clBlack);
            continue;
        }
        bool algum = false;
        for (enderecos->first(); !enderecos->eof(); enderecos->next()) {
            // The try is inside the address loop: a failed insert is logged and the next address
            // is still attempted. The block commits by itself, so rows already written for other
            // addresses stay.
            try {
                auto insere = framework::ConsultaModulo(
                    "BEGIN\n"
                    "  INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO,\n"
                    "    USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE,\n"
                    "    CODIGO_EMPRESA)\n"
                    "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, TRUNC(SYSDATE), TRIM(USER), :TIPO,\n"
                    "    :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA);\n"
                    "  COMMIT;\n"
                    "END;",
                    "Q_InserirNotificacao");
                insere->paramByName("ID_NOTIFICACAO").setValue(core::Variant(Funcoes::ProximoSequencial("VELTA.SQ_NOTIFICACAO")));
                insere->paramByName("ID_PROCESSO_NOTIFICACAO")
                    .setValue(autoTexto->fieldByName("ID_PROCESSO_NOTIFICACAO").value());
                insere->paramByName("TIPO").setValue(core::Variant("E"));
                insere->paramByName("REMETENTE").setValue(enderecos->fieldByName("REMETENTE").value());
                insere->paramByName("DESTINATARIO").setValue(enderecos->fieldByName("DESTINO").value());
                insere->paramByName("ASSUNTO").setValue(core::Variant(assunto));
                // Set as a memo, unlike the other texts, as a full list of notes can make the body
                // long.
                insere->paramByName("MENSAGEM").setAsMemo(mensagem);
                insere->paramByName("TABELA").setValue(core::Variant("VELTA_NFE.NOTA_FISCAL"));
                insere->paramByName("CHAVE").setValue(core::Variant(core::formatFloat("0", chave)));
                insere->paramByName("CODIGO_EMPRESA").setValue(core::Variant(empresa));
                insere->execSQL();
                algum = true;
            } catch (const std::exception&) {
                log_("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário", ui::clBlack);
            }
        }
        // One successful insert is enough for this line, even if other addresses failed.
        if (algum)
            log_("E-mail do Romaneio (" + geral(romaneio) + ") enviado para Transportadora (" + geral(transportadora) +
                     ").",
                 ui::clBlack);
    }
    log_("Envio de email para Transportadora finalizado.", ui::clBlack);
}

// The hook keeps a plain pointer to the screen, so tela must live as long as envio may call it.
void ligarEmailTransportadora(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio) {
    TF_eDoc* t = &tela;
    envio.ganchos.emailTransportadoras = [t](db::DataSet& notas) {
        // A new object per call, so no query state passes from one send to the next; its log lines
        // go to the screen.
        EmailTransportadora e([t](const std::string& texto, ui::Color cor) { t->exibirLog(texto, cor); });
        e.EnviarEmailTransportadora(notas);
    };
}

} // namespace EDocTransportadora
