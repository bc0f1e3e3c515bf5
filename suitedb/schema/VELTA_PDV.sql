-- Schema VELTA_PDV: point of sale.
-- Its tables, views and sequences join as the screens that use them are built.

-- ---- Technical notes in force -------------------------------------------------
-- The date from which a technical note of the tax authority (CODIGO_TECNICO,
-- "2020.006"; VERSAO, 1.01) is in force, read by the function
-- VELTA_PDV.DATAVIGENCIANOTATECNICA. CODIGO_EMPRESA, MODELO_DOCUMENTO ("55",
-- "65", "58") and AMBIENTE ('P' production, 'H' homologation) narrow a row; an
-- empty one applies to every company, model or environment, and the most
-- specific matching row wins.
CREATE TABLE VELTA_PDV.NOTA_TECNICA_VIGENCIA (
  ID_NOTA_TECNICA_VIGENCIA  NUMBER(10) NOT NULL,
  CODIGO_TECNICO            VARCHAR2(20) NOT NULL,
  VERSAO                    NUMBER(6,2),
  CODIGO_EMPRESA            NUMBER(5),
  MODELO_DOCUMENTO          VARCHAR2(2),
  AMBIENTE                  VARCHAR2(1),
  DATA_VIGENCIA             DATE NOT NULL,
  CONSTRAINT PK_NOTA_TECNICA_VIGENCIA PRIMARY KEY (ID_NOTA_TECNICA_VIGENCIA)
);
CREATE SEQUENCE VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- end of the technical notes in force --------------------------------------

-- ---- Point-of-sale documents: settings, points of sale and coupons --------------
-- The e-document settings of a company's points of sale (the gateway of the
-- counter), the company as the point of sale knows it, its points of sale and
-- their sale settings, the coupons with their receipts and the payment forms.
CREATE TABLE VELTA_PDV.PARAMETROS (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  EDOC_USUARIO                 VARCHAR2(60),
  EDOC_HOST                    VARCHAR2(255),
  EDOC_PORTA                   VARCHAR2(10),
  EDOC_GRUPO                   VARCHAR2(60),
  EDOC_SENHA                   VARCHAR2(100),
  EDOC_SERIE_SCAN              VARCHAR2(5),
  EDOC_MOTIVOS_CONTINGENCIA    VARCHAR2(4000),
  EDOC_DELIMITADOR             VARCHAR2(5),
  VERSAO_XML_NFCE              VARCHAR2(10),
  VERSAO_XML                   VARCHAR2(10),
  IMPRESSORAS_EDOC             VARCHAR2(4000),
  IDENTIFICACAO_AMBIENTE_NFCE  NUMBER(1) DEFAULT 2,
  CNPJ_RESP_TECNICO            VARCHAR2(14),
  NOME_RESP_TECNICO            VARCHAR2(60),
  EMAIL_RESP_TECNICO           VARCHAR2(100),
  FONE_RESP_TECNICO            VARCHAR2(14),
  SAT_DELIMITADOR              VARCHAR2(5),
  CNPJ_SOFTWARE_HOUSE          VARCHAR2(14),
  SAT_ID_MODELO_DOCUMENTO      NUMBER(10),
  CONSTRAINT PK_PARAMETROS_PDV PRIMARY KEY (CODIGO_EMPRESA)
);

CREATE TABLE VELTA_PDV.EMPRESA (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  RAZAO_SOCIAL                 VARCHAR2(100),
  NOME_FANTASIA                VARCHAR2(60),
  CGC                          VARCHAR2(20),
  INSCRICAO_ESTADUAL           VARCHAR2(20),
  REGIME_TRIBUTARIO            NUMBER(1) DEFAULT 3,
  ENDERECO                     VARCHAR2(100),
  NUMERO                       VARCHAR2(10),
  BAIRRO                       VARCHAR2(60),
  CIDADE                       VARCHAR2(60),
  UF                           VARCHAR2(2),
  CEP                          VARCHAR2(10),
  FONE                         VARCHAR2(20),
  CONSTRAINT PK_EMPRESA_PDV PRIMARY KEY (CODIGO_EMPRESA)
);

-- FORMA_IMPRESSAO: E the gateway prints on NFCE_IMPRESSORA, P the gateway's
-- print manager, L the workstation prints the downloaded PDF.
-- TIPO_EMISSAO: the point of sale's emission type (1 normal, 9 offline
-- contingency, other codes of the emission forms); CONTINGENCIA_DATA since when.
CREATE TABLE VELTA_PDV.PDV (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  SEQUENCIAL_PDV               NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(100),
  ATIVO                        NUMBER(1) DEFAULT 1,
  MODO_INTEGRACAO              VARCHAR2(10),
  NFCE_IMPRESSORA              VARCHAR2(255),
  FORMA_IMPRESSAO              VARCHAR2(1),
  SERIE_NOTA                   VARCHAR2(5),
  CONTINGENCIA_FORMA           VARCHAR2(10),
  TIPO_EMISSAO_CONTINGENCIA    NUMBER(2),
  CONTINGENCIA_MOTIVO          VARCHAR2(4000),
  TIPO_EMISSAO                 NUMBER(2),
  CONTINGENCIA_DATA            DATE,
  SAT_IP                       VARCHAR2(60),
  SAT_PORTA                    VARCHAR2(10),
  SAT_SERIE                    VARCHAR2(20),
  SAT_VERSAO                   VARCHAR2(10),
  SAT_SIGN_AC                  VARCHAR2(400),
  CONSTRAINT PK_PDV PRIMARY KEY (CODIGO_EMPRESA, SEQUENCIAL_PDV)
);

CREATE TABLE VELTA_PDV.PARAMETROS_VENDA (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  SERIE                        VARCHAR2(5),
  CONSTRAINT PK_PARAMETROS_VENDA_PDV PRIMARY KEY (CODIGO_EMPRESA)
);

-- CODIGO_FORMA_PGTO_SEFAZ: the tax authority's payment code ("01" cash, "03"
-- credit card, "05" store credit, "99" other ...).
CREATE TABLE VELTA_PDV.FORMA_PAGAMENTO (
  ID_FORMA_PAGAMENTO           NUMBER(10) NOT NULL,
  CODIGO_EMPRESA               NUMBER(5),
  DESCRICAO                    VARCHAR2(100),
  CODIGO_FORMA_PGTO_SEFAZ      VARCHAR2(2),
  ATIVO                        NUMBER(1) DEFAULT 1,
  CONSTRAINT PK_FORMA_PAGAMENTO_PDV PRIMARY KEY (ID_FORMA_PAGAMENTO)
);

-- SITUACAO: D in typing, P processing, A authorised, G denied, C cancelled,
-- B not transmitted, I a state of the point-of-sale program.
-- TIPO_EMISSAO_NFCE: 1 normal, 9 offline contingency (the 35th character of
-- the key). ID_TRANSMITIDO not null and not 0 once transmitted.
CREATE TABLE VELTA_PDV.CUPOM (
  ID_CUPOM                     NUMBER(15) NOT NULL,
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  SEQUENCIAL_PDV               NUMBER(10),
  SITUACAO                     VARCHAR2(1) DEFAULT 'D',
  CHAVE_ACESSO                 VARCHAR2(44),
  NUMERO_CUPOM                 NUMBER(10),
  SERIE                        VARCHAR2(5),
  NUMERO_DOCUMENTO             NUMBER(10),
  SERIE_NFE                    VARCHAR2(20),
  CRIACAO_USER                 VARCHAR2(30),
  CRIACAO_DATA                 DATE,
  TIPO_EMISSAO_NFCE            NUMBER(2),
  ID_TRANSMITIDO               NUMBER(15),
  DATA_EMISSAO                 DATE,
  DATA_AUTORIZACAO             DATE,
  NUMERO_PROTOCOLO             VARCHAR2(30),
  TXT2                         CLOB,
  XML_SEFAZ                    CLOB,
  RETORNO_SEFAZ                CLOB,
  LOG_OPERACAO_VENDA           CLOB,
  LOG_OPERACAO_ENVIO           VARCHAR2(4000),
  CANCELAMENTO_DATA            DATE,
  CANCELAMENTO_MOTIVO          VARCHAR2(4000),
  CANCELAMENTO_USER            VARCHAR2(30),
  CANCELAMENTO_PROTOCOLO       VARCHAR2(30),
  SITUACAO_WS_OFFLINE          VARCHAR2(1),
  RESOLVER_CONTINGENCIA_OFFLINE NUMBER(1),
  SITUACAO_CUPOM_IGNORADO      VARCHAR2(1),
  ID_MODELO_DOCUMENTO_EFD      NUMBER(10),
  SEQUENCIAL_CATEGORIA_PEDIDO  NUMBER(10),
  EMAIL                        VARCHAR2(255),
  CPF                          VARCHAR2(20),
  CODIGO_CLIENTE               NUMBER(10),
  ID_PROPRIEDADE_RURAL         NUMBER(10),
  INSCRICAO_ESTADUAL           VARCHAR2(20),
  OBSERVACOES                  VARCHAR2(4000),
  SENHA_CHAVE_ACESSO           VARCHAR2(20),
  CODIGO_MODELO_DOCUMENTO      VARCHAR2(2),
  TIPO_NOTA                    VARCHAR2(4),
  VALOR_TROCO                  NUMBER(15,2),
  DESC_MEIO_PAGAMENTO_SEFAZ    VARCHAR2(100),
  CONSTRAINT PK_CUPOM PRIMARY KEY (ID_CUPOM)
);
CREATE SEQUENCE VELTA_PDV.SQ_CUPOM START WITH 1 INCREMENT BY 1 NOCACHE;

-- ORIGEM: T taken by the card terminal, M (or null) typed at the counter.
CREATE TABLE VELTA_PDV.CUPOM_RECEBIMENTO (
  ID_CUPOM_RECEBIMENTO         NUMBER(15) NOT NULL,
  ID_CUPOM                     NUMBER(15) NOT NULL,
  ID_FORMA_PAGAMENTO           NUMBER(10),
  VALOR                        NUMBER(15,2),
  ORIGEM                       VARCHAR2(1),
  RECEBIMENTO_ENVIADO          NUMBER(1) DEFAULT 1,
  ID_CARTAO_OPERADORA          NUMBER(10),
  REDE_CARTAO                  VARCHAR2(60),
  NOME_ADM_CARTAO              VARCHAR2(60),
  PROTOCOLO_AUTORIZACAO        VARCHAR2(30),
  CONSTRAINT PK_CUPOM_RECEBIMENTO PRIMARY KEY (ID_CUPOM_RECEBIMENTO)
);
CREATE SEQUENCE VELTA_PDV.SQ_CUPOM_RECEBIMENTO START WITH 1 INCREMENT BY 1 NOCACHE;

-- The coupon's items. ICMS_CST: the origin digit and the two-digit situation,
-- or a simple-regime code (101, 102, 201, 202, 500, 900).
CREATE TABLE VELTA_PDV.CUPOM_ITEM (
  ID_CUPOM_ITEM                NUMBER(15) NOT NULL,
  ID_CUPOM                     NUMBER(15) NOT NULL,
  SEQUENCIAL_INS               NUMBER(10),
  SEQUENCIAL_PRODUTO           NUMBER(10),
  CODIGO_BARRA                 VARCHAR2(20),
  CODIGO_BENEFICIO_ICMS        VARCHAR2(10),
  CODIGO_NATUREZA_OPERACAO     NUMBER(5),
  QUANTIDADE                   NUMBER(15,4),
  VALOR_UNITARIO               NUMBER(15,4),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_TOTAL                  NUMBER(15,2),
  VALOR_DESCONTO               NUMBER(15,2),
  VALOR_DESCONTO_VENDA         NUMBER(15,2),
  VALOR_ACRESCIMO              NUMBER(15,2),
  VALOR_ACRESCIMO_VENDA        NUMBER(15,2),
  ORIGEM                       NUMBER(1) DEFAULT 0,
  ICMS_CST                     VARCHAR2(3),
  ICMS_MODALIDADE              NUMBER(2),
  ICMS_BASE_CALCULO            NUMBER(15,2),
  ICMS_ALIQUOTA                NUMBER(7,4),
  ICMS_VALOR                   NUMBER(15,2),
  ICMS_ALIQUOTA_REDUCAO        NUMBER(7,4),
  ICMS_ST_BASE_CALCULO         NUMBER(15,2),
  ICMS_ST_VALOR                NUMBER(15,2),
  ICMS_ST_MARGEM_LUCRO         NUMBER(7,4),
  VALOR_DESONERACAO_BENEFICIO  NUMBER(15,2),
  IPI_CST                      VARCHAR2(3),
  IPI_BASE_CALCULO             NUMBER(15,2),
  IPI_ALIQUOTA                 NUMBER(7,4),
  IPI_VALOR                    NUMBER(15,2),
  PIS_CST                      VARCHAR2(2),
  PIS_BASE_CALCULO             NUMBER(15,2),
  PIS_ALIQUOTA                 NUMBER(7,4),
  PIS_VALOR                    NUMBER(15,2),
  COFINS_CST                   VARCHAR2(2),
  COFINS_BASE_CALCULO          NUMBER(15,2),
  COFINS_ALIQUOTA              NUMBER(7,4),
  COFINS_VALOR                 NUMBER(15,2),
  VALOR_APROXIMADO_TRIBUTOS    NUMBER(15,2),
  VALOR_TOTAL_TRIBUTOS         NUMBER(15,2),
  CONSTRAINT PK_CUPOM_ITEM PRIMARY KEY (ID_CUPOM_ITEM)
);
CREATE SEQUENCE VELTA_PDV.SQ_CUPOM_ITEM START WITH 1 INCREMENT BY 1 NOCACHE;

-- TIPO_PESSOA: F individual, J company, E foreign.
CREATE TABLE VELTA_PDV.CLIENTE (
  CODIGO_CLIENTE               NUMBER(10) NOT NULL,
  RAZAO_SOCIAL                 VARCHAR2(100),
  TIPO_PESSOA                  VARCHAR2(1),
  ID_ENTIDADE                  NUMBER(10),
  INSCRICAO_ESTADUAL           VARCHAR2(20),
  ENDERECO                     VARCHAR2(100),
  NUMERO                       VARCHAR2(10),
  BAIRRO                       VARCHAR2(60),
  CIDADE                       VARCHAR2(60),
  UF                           VARCHAR2(2),
  CEP                          VARCHAR2(10),
  FONE                         VARCHAR2(20),
  SUFRAMA                      VARCHAR2(20),
  CONSTRAINT PK_CLIENTE_PDV PRIMARY KEY (CODIGO_CLIENTE)
);

CREATE TABLE VELTA_PDV.PROPRIEDADE_RURAL (
  ID_PROPRIEDADE_RURAL         NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(100),
  CNPJ_PROPRIEDADE             VARCHAR2(20),
  ENDERECO                     VARCHAR2(100),
  NUMERO                       VARCHAR2(10),
  BAIRRO                       VARCHAR2(60),
  CEP                          VARCHAR2(10),
  TELEFONE                     VARCHAR2(20),
  CONSTRAINT PK_PROPRIEDADE_RURAL_PDV PRIMARY KEY (ID_PROPRIEDADE_RURAL)
);

CREATE TABLE VELTA_PDV.CIDADE (
  CODIGO_CIDADE                NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(60),
  UF                           VARCHAR2(2),
  CODIGO_MUNICIPIO_IBGE        VARCHAR2(7),
  CONSTRAINT PK_CIDADE_PDV PRIMARY KEY (CODIGO_CIDADE)
);

CREATE TABLE VELTA_PDV.CEP (
  CEP                          VARCHAR2(10) NOT NULL,
  CODIGO_CIDADE                NUMBER(10),
  CONSTRAINT PK_CEP_PDV PRIMARY KEY (CEP)
);

CREATE TABLE VELTA_PDV.CLASSIFICACAO_FISCAL (
  ID_CLASSIFICACAO_FISCAL      NUMBER(10) NOT NULL,
  CODIGO_NCM                   VARCHAR2(15),
  CODIGO_CEST                  VARCHAR2(10),
  CONSTRAINT PK_CLASSIFICACAO_FISCAL_PDV PRIMARY KEY (ID_CLASSIFICACAO_FISCAL)
);

CREATE TABLE VELTA_PDV.PRODUTO (
  SEQUENCIAL_PRODUTO           NUMBER(10) NOT NULL,
  CODIGO_PRODUTO               VARCHAR2(20),
  DESCRICAO                    VARCHAR2(120),
  CODIGO_UNIDADE_MEDIDA        VARCHAR2(6),
  ID_CLASSIFICACAO_FISCAL      NUMBER(10),
  CONSTRAINT PK_PRODUTO_PDV PRIMARY KEY (SEQUENCIAL_PRODUTO)
);

CREATE TABLE VELTA_PDV.NATUREZA_OPERACAO (
  CODIGO_NATUREZA_OPERACAO     NUMBER(5) NOT NULL,
  DESCRICAO                    VARCHAR2(100),
  CONSTRAINT PK_NATUREZA_OPERACAO_PDV PRIMARY KEY (CODIGO_NATUREZA_OPERACAO)
);

CREATE TABLE VELTA_PDV.MODELO_DOCUMENTO_EFD (
  ID_MODELO_DOCUMENTO_EFD      NUMBER(10) NOT NULL,
  CODIGO                       VARCHAR2(2),
  DESCRICAO                    VARCHAR2(60),
  CONSTRAINT PK_MODELO_DOCUMENTO_EFD_PDV PRIMARY KEY (ID_MODELO_DOCUMENTO_EFD)
);

CREATE TABLE VELTA_PDV.CATEGORIA_PEDIDO (
  SEQUENCIAL_CATEGORIA_PEDIDO  NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(60),
  UTILIZA_INTERMEDIADOR        NUMBER(1),
  CNPJ_INTERMEDIADOR           VARCHAR2(14),
  IDENTIFICACAO_PERFIL         VARCHAR2(60),
  CONSTRAINT PK_CATEGORIA_PEDIDO_PDV PRIMARY KEY (SEQUENCIAL_CATEGORIA_PEDIDO)
);

-- TEF_TIPO: CRT a card sale, CNC its cancellation.
CREATE TABLE VELTA_PDV.TEF_OPERACAO (
  ID_TEF_OPERACAO              NUMBER(15) NOT NULL,
  ID_CUPOM_RECEBIMENTO         NUMBER(15),
  TEF_TIPO                     VARCHAR2(3),
  CONSTRAINT PK_TEF_OPERACAO PRIMARY KEY (ID_TEF_OPERACAO)
);

CREATE TABLE VELTA_PDV.CARTAO_OPERADORA (
  ID_CARTAO_OPERADORA          NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(60),
  REDE_CARTAO                  VARCHAR2(60),
  ID_ENTIDADE                  NUMBER(10),
  CONSTRAINT PK_CARTAO_OPERADORA PRIMARY KEY (ID_CARTAO_OPERADORA)
);

CREATE TABLE VELTA_PDV.ENTIDADE (
  ID_ENTIDADE                  NUMBER(10) NOT NULL,
  NOME                         VARCHAR2(100),
  CPF_CNPJ                     VARCHAR2(20),
  NAO_CONTRIBUINTE_ICMS        NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_ENTIDADE_PDV PRIMARY KEY (ID_ENTIDADE)
);

-- The batch numbers of the coupons' NFC-e (and, through the function
-- VELTA_PDV.SQ_NUMERO_LOTE_NFE, of their NF-e).
CREATE SEQUENCE VELTA_PDV.SQ_NUMERO_LOTE_NFCE START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE SEQUENCE VELTA_PDV.SQ_NUMERO_LOTE_NFE_PDV START WITH 1 INCREMENT BY 1 NOCACHE;

-- The cash closings of a point of sale.
CREATE TABLE VELTA_PDV.FECHAMENTO (
  ID_FECHAMENTO                NUMBER(15) NOT NULL,
  CODIGO_EMPRESA               NUMBER(5),
  SEQUENCIAL_PDV               NUMBER(10) NOT NULL,
  DATA_FECHAMENTO              DATE NOT NULL,
  CONSTRAINT PK_FECHAMENTO_PDV PRIMARY KEY (ID_FECHAMENTO)
);

-- The history of the emission types of the points of sale; its key comes
-- from the function VELTA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.
CREATE TABLE VELTA_PDV.PDV_LOG_TIPO_EMISSAO (
  ID_PDV_LOG_TIPO_EMISSAO      NUMBER(15) NOT NULL,
  SEQUENCIAL_PDV               NUMBER(10),
  DATA                         DATE,
  MOTIVO                       VARCHAR2(256),
  TIPO_EMISSAO                 NUMBER(2),
  USUARIO                      VARCHAR2(30),
  ID_USUARIO                   NUMBER(10),
  CONTINGENCIA_FORMA           VARCHAR2(10),
  CONSTRAINT PK_PDV_LOG_TIPO_EMISSAO PRIMARY KEY (ID_PDV_LOG_TIPO_EMISSAO)
);
CREATE SEQUENCE VELTA_PDV.SQ_PDV_LOG_TIPO_EMISSAO_ID START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- end of the point-of-sale documents -------------------------------------
