/*
 * Keeps the payment codes in a constant table and turns that table into a SELECT statement for a
 * search. `SqlCodigosGPS` walks the list given by `CodigosGPS` and writes one SELECT per entry,
 * joined by UNION ALL, while adding the three values of the entry to the caller's parameters. The
 * text and the parameters belong together: the numbers in the placeholders are the positions in
 * the list, so both must come from the same call. No database table is read, and a code added to
 * the list appears in the search with no other change.
 */
#include "payables/CodigosGPS.h"

namespace Pagar {

// Returns a reference to one shared list, so callers need not copy it and may hold it for as long
// as the program runs.
const std::vector<CodigoGPS>& CodigosGPS() {
    // Built on the first call, which the language makes safe across threads, and constant
    // afterwards. Entries hold pointers to string literals, so they own nothing and copying one is
    // cheap. Within each document kind the codes rise, and each code occurs once; a new entry
    // belongs in its kind's run, not at the end. The same purpose can have one code per
    // identifier: companies in general use 2100 with a CNPJ (kind 3) and 2208 with a CEI (kind 6).
    static const std::vector<CodigoGPS> c = {
        {"1201", "GRC Contribuinte Individual - DEBCAD (Preenchimento exclusivo pelo INSS)", "1"},
        {"3204", "GRC Empresa - DEBCAD (Preenchimento exclusivo pelo INSS)", "1"},
        {"4006", "Pagamento de Parcelamento - DEBCAD (Preenchimento exclusivo pelo INSS)", "1"},
        {"6440", "Pagamento de Débito - DEBCAD (Preenchimento exclusivo pelo INSS)", "1"},
        {"6009", "Débito Inscrito em Dívida Ativa - Número de Referência", "2"},
        {"6106", "Parcelamento de Débito Administrativo - Número de Referência", "2"},
        {"6203", "Parcelamento de Débito Judicial - Número de Referência", "2"},
        {"6300", "Pagamento de Débito Judicial - Número de Referência", "2"},
        {"8001", "Parcelamento de Débito - Fase Administrativa - Número de Referência", "2"},
        {"8109", "Parcelamento de Débito - Fase Judicial - Número de Referência", "2"},
        {"8133", "Parcelamento de Órgão do Poder Público - Número de Referência", "2"},
        {"8141", "Parcelamento de Órgão do Poder Público - Retenção do FPM/FPE - Número de Referência", "2"},
        {"8150", "Parcelamento de Entidade Filantrópica - Número de Referência", "2"},
        {"8168", "Parcelamento Especial - Fase Administrativa - Número de Referência", "2"},
        {"8176", "Parcelamento Especial - Fase Judicial - Número de Referência", "2"},
        {"8206", "Parcelamento Simplificado - Número de Referência", "2"},
        {"8257", "Reparcelamento de Débito - Número de Referência", "2"},
        {"2003", "Empresas Optantes pelo Simples CNPJ", "3"},
        {"2011", "Empresas Optantes pelo Simples - Recolhimento exclusivo para Outras Entidades CNPJ", "3"},
        {"2020", "Empresas Optantes pelo Simples - Contribuição Retida sobre Nota Fiscal/Fatura CNPJ", "3"},
        {"2100", "Empresas em Geral CNPJ", "3"},
        {"2119", "Empresas em Geral - Recolhimento exclusivo para Outras Entidades CNPJ", "3"},
        {"2305", "Entidades Filantrópicas com Isenção Total ou Parcial CNPJ", "3"},
        {"2402", "Órgãos do Poder Público CNPJ", "3"},
        {"2437", "Órgãos do Poder Público - Aquisição de Produção Rural de Produtor Pessoa Física CNPJ", "3"},
        {"2445", "Órgãos do Poder Público - Contratação de Transportador Rodoviário Autônomo CNPJ", "3"},
        {"2500", "Receita Bruta de Espetáculo Desportivo e Contrato de Patrocínio CNPJ", "3"},
        {"2607", "Comercialização da Produção Rural CNPJ", "3"},
        {"2615", "Comercialização da Produção Rural - Recolhimento exclusivo para o SENAR CNPJ", "3"},
        {"2631", "Contribuição Retida sobre Nota Fiscal/Fatura da Empresa Prestadora de Serviço CNPJ", "3"},
        {"2640", "Contribuição Retida sobre Nota Fiscal/Fatura da Prestadora de Serviço - Órgão do Poder Público CNPJ", "3"},
        {"2909", "Reclamatória Trabalhista CNPJ", "3"},
        {"2917", "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades CNPJ", "3"},
        {"3000", "Acréscimos Legais (ACAL) CNPJ", "3"},
        {"4103", "Pagamento de Parcelamento CNPJ", "3"},
        {"4316", "Pagamento de Débito Administrativo CNPJ", "3"},
        {"5037", "Empresas Optantes pelo Simples - Recolhimento Complementar CNPJ", "3"},
        {"5045", "Empresas em Geral - Recolhimento Complementar CNPJ", "3"},
        {"5053", "Entidades Filantrópicas - Recolhimento Complementar CNPJ", "3"},
        {"5061", "Órgãos do Poder Público - Recolhimento Complementar CNPJ", "3"},
        {"5088", "Comercialização da Produção Rural - Recolhimento Complementar CNPJ", "3"},
        {"5096", "Contribuição Retida sobre Nota Fiscal/Fatura - Recolhimento Complementar CNPJ", "3"},
        {"5100", "Reclamatória Trabalhista - Recolhimento Complementar CNPJ", "3"},
        {"5118", "Espetáculo Desportivo e Patrocínio - Recolhimento Complementar CNPJ", "3"},
        {"5126", "Cooperativa de Trabalho - Recolhimento Complementar CNPJ", "3"},
        {"5134", "Outras Entidades - Recolhimento Complementar CNPJ", "3"},
        {"6408", "Pagamento de Débito CNPJ", "3"},
        {"2208", "Empresas em Geral CEI", "6"},
        {"2216", "Empresas em Geral - Recolhimento exclusivo para Outras Entidades CEI", "6"},
        {"2321", "Entidades Filantrópicas com Isenção Total ou Parcial CEI", "6"},
        {"2429", "Órgãos do Poder Público CEI", "6"},
        {"2682", "Contribuição Retida sobre Nota Fiscal/Fatura da Empresa Prestadora de Serviço CEI", "6"},
        {"2704", "Comercialização da Produção Rural CEI", "6"},
        {"2712", "Comercialização da Produção Rural - Recolhimento exclusivo para o SENAR CEI", "6"},
        {"2801", "Reclamatória Trabalhista CEI", "6"},
        {"2810", "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades CEI", "6"},
        {"3107", "Acréscimos Legais (ACAL) CEI", "6"},
        {"6432", "Pagamento de Débito CEI", "6"},
        {"1007", "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {"1104", "Contribuinte Individual - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {"1120", "Contribuinte Individual - Recolhimento Mensal - Plano Simplificado - NIT/PIS/PASEP", "7"},
        {"1147", "Contribuinte Individual - Recolhimento Trimestral - Plano Simplificado - NIT/PIS/PASEP", "7"},
        {"1406", "Facultativo - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {"1457", "Facultativo - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {"1503", "Segurado Especial - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {"1554", "Segurado Especial - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {"1600", "Empregado Doméstico - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {"1651", "Empregado Doméstico - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {"1708", "Reclamatória Trabalhista - NIT/PIS/PASEP", "7"},
        {"6467", "Pagamento de Débito - NIT/PIS/PASEP", "7"},
        {"6459", "Pagamento de Débito NB (Preenchimento exclusivo pelo INSS)", "8"},
        {"9008", "Devolução de Benefício NB (Preenchimento exclusivo pelo INSS)", "8"},
        {"9016", "Parcelamento de Devolução de Benefício NB (Preenchimento exclusivo pelo INSS)", "8"},
        {"4200", "Pagamento de Débito Administrativo Número do Título de Cobrança (Preenchimento exclusivo pelo INSS)", "9"},
        {"4308", "Pagamento de Parcelamento Número do Título de Cobrança (Preenchimento exclusivo pelo INSS)", "9"},
    };
    return c;
}

// Entries are appended to `parametros` and whatever it already holds is kept. A caller that passes
// a filled list must not have names such as C1, D1 or T1 in it, since this function produces the
// same ones. With 75 codes the statement carries 225 parameters.
std::string SqlCodigosGPS(std::vector<std::pair<std::string, core::Variant>>& parametros) {
    std::string sql;
    int i = 0;
    for (const CodigoGPS& c : CodigosGPS()) {
        // Numbering starts at 1 because the counter rises before it is used. One number serves all
        // three placeholders of a row, so the first code travels as C1, D1 and T1.
        const std::string n = std::to_string(++i);
        // The separator goes before every row but the first, so the text neither starts nor ends
        // with UNION ALL. UNION ALL joins the rows without comparing them to drop duplicates. The
        // statement has no ORDER BY: the rows are written in list order and nothing in the SQL
        // sorts them. DUAL is the one-row table, so each SELECT yields exactly one row, and the
        // quoted column names keep their accents, capitals and blank.
        sql += (i > 1 ? "\nUNION ALL " : "") + std::string("SELECT :C") + n + " AS \"Código\", :D" + n +
               " AS \"Descrição\", :T" + n + " AS \"Tipo documento\" FROM DUAL";
        // Parameter names go without the colon that marks them in the SQL. Adding them in the same
        // pass as the text keeps the two in step. Since the descriptions are bound and not written
        // into the statement, a quote inside one would need no escaping.
        parametros.emplace_back("C" + n, core::Variant(c.codigo));
        parametros.emplace_back("D" + n, core::Variant(c.descricao));
        parametros.emplace_back("T" + n, core::Variant(c.tipoDocumento));
    }
    return sql;
}

} // namespace Pagar
