// What the form-of-payment combos of Real and Unibanco write for their items.
#include "ConfiguraModalidade.h"

namespace modalidade_banco {

namespace {

// Stores an empty string under each name rather than removing it, so the column still appears in
// the result and any value written earlier is lost.
void limpa(Configuracao& c, std::initializer_list<const char*> colunas) {
    for (const char* col : colunas) c.colunas[col] = "";
}

// Must run after the insert defaults: on insert in CamposFormaReal it turns the "2" already in
// TIPO_CONTRIBUINTE back into "".
void contribuinte(Configuracao& c) { limpa(c, {"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"}); }

} // namespace

// Builds the result in layers where the last write wins: insert defaults, then the item's case,
// then the payee clearing at the end. Inserting with item -1 matches no case, so it keeps
// FINALIDADE_DOC "20" and TIPO_CONTRIBUINTE "2", but its payee type goes from "F" to "".
Configuracao CamposFormaReal(int item, bool insere, int pagamentoFgts) {
    Configuracao c;
    limpa(c, {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
    if (insere) {
        c.colunas["TIPO_PESSOA_FAVORECIDO"] = "F";
        c.colunas["TIPO_CONTRIBUINTE"] = "2";
        c.colunas["FINALIDADE_DOC"] = "20";
    }
    // When not inserting, the column is left out of the result altogether, which differs from
    // writing it as "".
    auto finalidadeNova = [&](const char* f) {
        if (insere) c.colunas["FINALIDADE_DOC"] = f;
    };
    switch (item) {
    case 0:
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "356";
        contribuinte(c);
        break;
    case 1:
        limpa(c, {"CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
        contribuinte(c);
        break;
    case 2: contribuinte(c); break;
    case 3:
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "356";
        limpa(c, {"CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
        contribuinte(c);
        break;
    // On insert, a pagamentoFgts of 0 gives "98" and any other value, negatives included, gives
    // "22".
    case 4: finalidadeNova(pagamentoFgts == 0 ? "98" : "22"); break;
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12: finalidadeNova("22"); break;
    case 7:
        if (insere) {
            c.colunas["FINALIDADE_DOC"] = "22";
            c.colunas["CODIGO_RECEITA_TRIBUTO"] = "6106";
            c.colunas["VALOR_RECEITA_BRUTA_ACUMULADA"] = "0";
        }
        break;
    // From here to item 16 the purpose is written on edits too, unlike items 4 to 12, which set it
    // only on insert.
    case 13: c.colunas["FINALIDADE_DOC"] = "22"; break;
    case 14:
        c.colunas["FINALIDADE_DOC"] = "22";
        c.colunas["NUMERO_PARCELA_NOTIFICACAO"] = "5";
        break;
    case 15: c.colunas["FINALIDADE_DOC"] = "98"; break;
    case 16:
        c.colunas["FINALIDADE_DOC"] = "98";
        contribuinte(c);
        break;
    case 17:
    case 18: contribuinte(c); break;
    default: break;
    }
    // The tax forms (and no form) carry no payee.
    if ((item >= 5 && item <= 14) || item < 0) limpa(c, {"RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO"});
    // An item above 18 gets here with just the two blanked INSS columns, plus the three defaults
    // if inserting.
    return c;
}

// Same layering as CamposFormaReal but with no closing payee step, so on insert
// TIPO_PESSOA_FAVORECIDO stays "F" for every item, negative ones included.
Configuracao CamposFormaUnibanco(int item, bool insere) {
    Configuracao c;
    limpa(c, {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"});
    if (insere) {
        c.colunas["TIPO_PESSOA_FAVORECIDO"] = "F";
        c.colunas["CODIGO_COMPENSACAO"] = "5";
    }
    switch (item) {
    case 0:
        contribuinte(c);
        if (insere) c.colunas["FINALIDADE_DOC"] = "2";
        break;
    case 1:
        contribuinte(c);
        if (insere) {
            c.colunas["FINALIDADE_DOC"] = "2";
            c.colunas["CODIGO_COMPENSACAO"] = "5";
        }
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "409";
        break;
    case 2:
        contribuinte(c);
        // Blanked in both modes, whereas items 0, 1 and 3 leave this column out of the result on
        // an edit.
        c.colunas["FINALIDADE_DOC"] = "";
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "409";
        break;
    case 3:
        contribuinte(c);
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "409";
        if (insere) c.colunas["FINALIDADE_DOC"] = "7";
        break;
    case 4: contribuinte(c); break;
    case 5:
        contribuinte(c);
        c.colunas["FINALIDADE_DOC"] = "9";
        break;
    // Differs from items 7 and 8 only by the revenue code, added on insert; an edit gives the same
    // columns for all three.
    case 6:
        c.colunas["TIPO_CONTRIBUINTE"] = "1";
        c.colunas["FINALIDADE_DOC"] = "6";
        if (insere) c.colunas["CODIGO_RECEITA_TRIBUTO"] = "6106";
        break;
    case 7:
    case 8:
        c.colunas["TIPO_CONTRIBUINTE"] = "1";
        c.colunas["FINALIDADE_DOC"] = "6";
        break;
    default: break;
    }
    return c;
}

} // namespace modalidade_banco
