-- Schema VELTA_NFE: electronic invoices and the e-document parameters.
-- Its tables, views and sequences join as the screens that use them are built.

-- ---- E-document gateway settings ---------------------------------------------
-- One row per company: how the module reaches the e-document gateway (host,
-- port, group, user and password of the gateway's cookie, reply delimiter) and
-- the company's e-document options. EDOC_TEMPO_CONEXAO and EDOC_TEMPO_LEITURA
-- are the client's connect and read time-outs in milliseconds (defaults when
-- null).
CREATE TABLE VELTA_NFE.PARAMETROS (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  EDOC_USUARIO                 VARCHAR2(60),
  EDOC_HOST                    VARCHAR2(255),
  EDOC_PORTA                   NUMBER(6),
  EDOC_GRUPO                   VARCHAR2(60),
  EDOC_SENHA                   VARCHAR2(100),
  EDOC_SERIE_SCAN              VARCHAR2(5),
  EDOC_MOTIVOS_CONTINGENCIA    VARCHAR2(4000),
  EDOC_DELIMITADOR             VARCHAR2(5),
  IMPRESSORAS_EDOC             VARCHAR2(4000),
  VERSAO_CTE_MODAL             VARCHAR2(10),
  QTD_DIAS_NOTIFICACAO         NUMBER(5),
  IDENTIFICACAO_AMBIENTE_NFE   NUMBER(1),
  ID_CSRT_RESP_TECNICO         VARCHAR2(10),
  ENVIA_HASH_RESP_TECNICO      NUMBER(1) DEFAULT 0,
  ATIVA_CONTROLE_EPEC          NUMBER(1) DEFAULT 0,
  CONTROLE_EPEC_INTERVALO      NUMBER(5) DEFAULT 0,
  EDOC_TEMPO_CONEXAO           NUMBER(10),
  EDOC_TEMPO_LEITURA           NUMBER(10),
  CONSTRAINT PK_PARAMETROS_NFE PRIMARY KEY (CODIGO_EMPRESA)
);

-- Finance parameters of a company, as far as the e-document screens read them.
CREATE TABLE VELTA_FIN.PARAMETROS (
  CODIGO_EMPRESA               NUMBER(5) NOT NULL,
  ENVIAR_EMAIL_BOLETO          NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_PARAMETROS_FIN PRIMARY KEY (CODIGO_EMPRESA)
);
-- ---- end of the e-document gateway settings -----------------------------------

-- ---------------------------------------------------------------------------
-- Incoming invoices: the electronic documents they refer to.

-- SITUACAO: D in typing, P processing, A authorised, C cancelled, G denied,
-- E closed. EMITENTE: 1 the company issued it, 0 a third party did (a received
-- NF-e). FORMA_EMISSAO: 1 normal, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS.
CREATE TABLE VELTA_NFE.NOTA_FISCAL (
  ID_NOTA_FISCAL           NUMBER(15) NOT NULL,
  CODIGO_EMPRESA           NUMBER(5) NOT NULL,
  NUMERO_DOCUMENTO         NUMBER(15),
  SERIE                    VARCHAR2(3),
  ESPECIE                  VARCHAR2(5),
  CODIGO_MODELO_DOCUMENTO  VARCHAR2(2) DEFAULT '55',
  SITUACAO                 VARCHAR2(1) DEFAULT 'D' NOT NULL,
  FORMA_EMISSAO            NUMBER(1) DEFAULT 1,
  EMITENTE                 NUMBER(1) DEFAULT 1,
  CHAVE_ACESSO             VARCHAR2(44),
  DATA_EMISSAO             DATE,
  SEQUENCIAL_NOTA_ENTRADA  NUMBER(15),
  SEQUENCIAL_NOTA          NUMBER(15),
  USUARIO_CRIACAO          VARCHAR2(30),
  DATA_CRIACAO             DATE,
  -- The recipient entity and the carrier, whose billing addresses the gateway
  -- mails the document to, and the last TX2 text composed for the note.
  ID_ENTIDADE_DEST         NUMBER(15),
  SEQUENCIAL_TRANSPORTADORA NUMBER(10),
  ARQUIVO_TX2              CLOB,
  CONSTRAINT PK_NOTA_FISCAL PRIMARY KEY (ID_NOTA_FISCAL)
);
CREATE SEQUENCE VELTA_NFE.SQ_NOTA_FISCAL START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_ENTRADA ON VELTA_NFE.NOTA_FISCAL (SEQUENCIAL_NOTA_ENTRADA);

-- Items of an electronic document.
CREATE TABLE VELTA_NFE.ITEM_NOTA (
  ID_ITEM_NOTA       NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL     NUMBER(15),
  NUMERO_ITEM        NUMBER(5),
  CODIGO_PRODUTO     VARCHAR2(60),
  DESCRICAO          VARCHAR2(250),
  NCM                VARCHAR2(10),
  CFOP               NUMBER(5),
  UNIDADE            VARCHAR2(6),
  QUANTIDADE         NUMBER(15,4),
  VALOR_UNITARIO     NUMBER(19,6),
  VALOR_TOTAL        NUMBER(15,2),
  CONSTRAINT PK_ITEM_NOTA PRIMARY KEY (ID_ITEM_NOTA),
  CONSTRAINT FK_ITEM_NOTA_NOTA FOREIGN KEY (ID_NOTA_FISCAL) REFERENCES VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL)
);
CREATE SEQUENCE VELTA_NFE.SQ_ITEM_NOTA START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE INDEX VELTA_NFE.IX_ITEM_NOTA_NOTA ON VELTA_NFE.ITEM_NOTA (ID_NOTA_FISCAL);
-- A note's items in their order, as the NF-e text and the screens list them.
CREATE INDEX VELTA_NFE.IX_ITEM_NOTA_NOTA_NUMERO ON VELTA_NFE.ITEM_NOTA (ID_NOTA_FISCAL, NUMERO_ITEM);

-- Correction letters (CC-e) of an electronic document. DATA_CRIACAO and
-- USUARIO_CRIACAO are filled by a trigger on insert.
CREATE TABLE VELTA_NFE.NOTA_FISCAL_CCE (
  ID_NOTA_FISCAL_CCE    NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL        NUMBER(15) NOT NULL,
  TEXTO_CORRECAO        VARCHAR2(1000),
  SEQUENCIAL_EVENTO     NUMBER(3) NOT NULL,
  DATA_REGISTRO_EVENTO  DATE,
  XML                   CLOB,
  NUMERO_PROTOCOLO      VARCHAR2(30),
  DATA_ULTIMO_EMAIL     DATE,
  USUARIO_ULTIMO_EMAIL  VARCHAR2(30),
  DATA_CRIACAO          DATE,
  USUARIO_CRIACAO       VARCHAR2(30),
  CONSTRAINT PK_NOTA_FISCAL_CCE PRIMARY KEY (ID_NOTA_FISCAL_CCE),
  CONSTRAINT FK_NOTA_FISCAL_CCE_NOTA FOREIGN KEY (ID_NOTA_FISCAL) REFERENCES VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL)
);
CREATE SEQUENCE VELTA_NFE.SQ_NOTA_FISCAL_CCE START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_CCE_NOTA ON VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL);
-- ---- TX2 document text: batch numbers ----------------------------------------
-- Batch numbers of the TX2 batches handed to the gateway ("NumLote="). The note's
-- recipient entity, carrier and last TX2 text are columns of VELTA_NFE.NOTA_FISCAL.
CREATE SEQUENCE VELTA_NFE.SQ_NUMERO_LOTE START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- end of the TX2 document text ---------------------------------------------

-- ---- NF-e builder: note columns ----------------------------------------------
-- What the NF-e text of a note is composed of beyond the screen's columns.
-- CATEGORIA: the order category (VELTA_VEN.CATEGORIA_PEDIDO) of an outgoing
-- note, the incoming category (VELTA_MAT.CATEGORIA_NOTA_ENTRADA) of an incoming
-- one. FINALIDADE 1 normal, 2 complement, 3 adjustment, 4 return.
-- FORMA_PAGAMENTO_SEFAZ: the payment form of the national layout ("01" cash,
-- "03" credit card, "15" bank slip, "90" no payment ...).
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  ID_MODELO_DOCUMENTO_EFD     NUMBER(10),
  CATEGORIA                   NUMBER(10),
  NATUREZA_OPERACAO           VARCHAR2(60),
  FINALIDADE                  NUMBER(1) DEFAULT 1,
  CONSUMIDOR_FINAL            NUMBER(1) DEFAULT 0,
  PRESENCA_COMPRADOR          NUMBER(1) DEFAULT 9,
  MODALIDADE_FRETE            NUMBER(1) DEFAULT 9,
  INFORMACOES_COMPLEMENTARES  VARCHAR2(4000),
  VALOR_FRETE                 NUMBER(15,2),
  VALOR_SEGURO                NUMBER(15,2),
  VALOR_DESCONTO              NUMBER(15,2),
  VALOR_OUTRAS                NUMBER(15,2),
  UF_EMBARQUE                 VARCHAR2(2),
  LOCAL_EMBARQUE              VARCHAR2(60),
  OBS_CONT_CAMPO              VARCHAR2(20),
  OBS_CONT_TEXTO              VARCHAR2(60),
  FORMA_PAGAMENTO_SEFAZ       VARCHAR2(2)
);
-- DATA_SAIDA_ENTRADA: the date and time the goods leave (outgoing note) or
-- enter (incoming note), when known.
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  DATA_SAIDA_ENTRADA          DATE
);
-- ---- end of the NF-e builder: note columns ----------------------------------

-- ---- Electronic-document screen ------------------------------------------------
-- What the electronic-document screen lists, selects and writes of a note.
-- ORIGEM: where the note comes from ("FE" a livestock purchase note, "A" an
-- outgoing invoice ...). TIPO_DOCUMENTO: 1 outgoing, 0 incoming.
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  ORIGEM                         VARCHAR2(3),
  TIPO_DOCUMENTO                 NUMBER(1) DEFAULT 1,
  SEQUENCIAL_PEDIDO              NUMBER(15),
  SEQUENCIAL_TITULO_RECEBER      NUMBER(15),
  VALOR_TOTAL                    NUMBER(15,2),
  DATA_AUTORIZACAO               DATE,
  NUMERO_PROTOCOLO_CANCELAMENTO  VARCHAR2(30),
  DATA_CANCELAMENTO              DATE,
  JUSTIFICATIVA_CANCELAMENTO     VARCHAR2(1000),
  MOTIVO_CANCELAMENTO            VARCHAR2(1),
  LINHA_DIGITAVEL                VARCHAR2(60),
  NUMERO_LOTE                    NUMBER(15),
  USUARIO_TRANSMISSAO            VARCHAR2(30),
  XML_DESTINATARIO               CLOB,
  XML_CANCELAMENTO               CLOB
);

-- The company's own notes (EMITENTE 1; a received NF-e is not listed) that the
-- electronic-document screen works on: VISUALIZAR is 1 for the notes of the
-- companies the session's user is permitted.
-- It also carries what the NF-e header lines are made of: the note, its
-- emitter (the company), its recipient (an entity) and its carrier.
CREATE OR REPLACE VIEW VELTA_NFE.VW_NFE2 AS
  SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, VELTA.PERMISSAO_EMPRESA(NF.CODIGO_EMPRESA) VISUALIZAR,
         NF.CHAVE_ACESSO, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.DATA_EMISSAO, NF.TIPO_DOCUMENTO, NF.ORIGEM,
         NF.FORMA_EMISSAO, NF.CATEGORIA, NF.NATUREZA_OPERACAO, NF.FINALIDADE, NF.CONSUMIDOR_FINAL,
         NF.PRESENCA_COMPRADOR, NF.MODALIDADE_FRETE, NF.INFORMACOES_COMPLEMENTARES, NF.VALOR_TOTAL,
         NF.VALOR_FRETE, NF.VALOR_SEGURO, NF.VALOR_DESCONTO, NF.VALOR_OUTRAS,
         NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO,
         E.CGC EMIT_CNPJ, E.RAZAO_SOCIAL EMIT_NOME, E.NOME_FANTASIA EMIT_FANTASIA, E.ENDERECO EMIT_LOGRADOURO,
         E.NUMERO EMIT_NUMERO, E.BAIRRO EMIT_BAIRRO, E.CIDADE EMIT_CIDADE, E.UF EMIT_UF, E.CEP EMIT_CEP,
         E.INSCRICAO_ESTADUAL EMIT_IE, E.TIPO_PESSOA EMIT_TIPO_PESSOA, E.CODIGO_MUNICIPIO EMIT_MUNICIPIO,
         E.CODIGO_UF EMIT_CODIGO_UF, E.REGIME_TRIBUTARIO EMIT_CRT,
         -- The company's offset from UTC by its state (Brazil keeps no summer time).
         CASE WHEN E.UF = 'AC' THEN '-05:00' WHEN E.UF IN ('AM', 'MT', 'MS', 'RO', 'RR') THEN '-04:00'
              ELSE '-03:00' END EMIT_FUSO,
         NF.DATA_SAIDA_ENTRADA,
         D.CPF_CNPJ DEST_CPF_CNPJ, D.TIPO_PESSOA DEST_TIPO_PESSOA, D.NOME DEST_NOME, D.UF DEST_UF,
         D.E_MAIL DEST_EMAIL, D.INSCRICAO_ESTADUAL DEST_IE,
         D.ENDERECO DEST_LOGRADOURO, D.NUMERO DEST_NUMERO, D.COMPLEMENTO DEST_COMPLEMENTO, D.BAIRRO DEST_BAIRRO,
         D.CODIGO_MUNICIPIO DEST_MUNICIPIO, D.CIDADE DEST_CIDADE, D.CEP DEST_CEP, D.CODIGO_PAIS DEST_CODIGO_PAIS,
         D.NOME_PAIS DEST_NOME_PAIS, D.TELEFONE DEST_FONE,
         T.CGC TRANSP_CNPJ, T.RAZAO_SOCIAL TRANSP_NOME, T.UF TRANSP_UF,
         NF.UF_EMBARQUE, NF.LOCAL_EMBARQUE, NF.OBS_CONT_CAMPO, NF.OBS_CONT_TEXTO, NF.FORMA_PAGAMENTO_SEFAZ,
         NF.DATA_CONTINGENCIA, NF.JUSTIFICATIVA_CONTINGENCIA
    FROM VELTA_NFE.NOTA_FISCAL NF
    LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD
    LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA
    LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST
    LEFT JOIN VELTA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA
   WHERE NVL(NF.EMITENTE, 1) = 1;
-- ---- end of the electronic-document screen -------------------------------------

-- ---------------------------------------------------------------------------
-- Accounts payable: the payable columns of the finance parameters
-- (VELTA_FIN.PARAMETROS is created above).
ALTER TABLE VELTA_FIN.PARAMETROS ADD (
  ID_PARAMETRO                    NUMBER(10),
  CODIGO_EMPRESA_LOCAL_TIT_PAGAR  NUMBER(5),
  ALTERA_TITULO_PAGAR             NUMBER(1) DEFAULT 0,
  DIAS_VENCIMENTO_FUTURO_PAGAR    NUMBER(5) DEFAULT 365,
  DIAS_MINIMO_VENCIMENTO          NUMBER(5) DEFAULT 0,
  OCORRENCIA_ADIANTAMENTO         NUMBER(10)
);
-- ---- NF-e builder ------------------------------------------------------------
-- The technical responsible of the company's NF-e (group ZD of the layout).
-- The CSRT code itself is never kept here: only its identifier
-- (ID_CSRT_RESP_TECNICO).
ALTER TABLE VELTA_NFE.PARAMETROS ADD (
  RESP_TECNICO_CNPJ     VARCHAR2(18),
  RESP_TECNICO_CONTATO  VARCHAR2(60),
  RESP_TECNICO_EMAIL    VARCHAR2(60),
  RESP_TECNICO_FONE     VARCHAR2(14)
);

-- Item columns of the NF-e text. CST_ICMS: the origin digit and the ICMS
-- situation ("000", "051") in the normal regime, the CSOSN ("102", "900") for
-- an emitter of the Simples Nacional (VELTA_FIS.EMPRESA.REGIME_TRIBUTARIO 1). SEQUENCIAL_ITEM_PEDIDO: the order item behind the item
-- (its drawback number); NUMERO_DRAWNBACK: the service item's own.
ALTER TABLE VELTA_NFE.ITEM_NOTA ADD (
  EAN                      VARCHAR2(14),
  ORIGEM_MERCADORIA        NUMBER(1) DEFAULT 0,
  CST_ICMS                 VARCHAR2(3),
  BASE_ICMS                NUMBER(15,2),
  ALIQUOTA_ICMS            NUMBER(7,4),
  VALOR_ICMS               NUMBER(15,2),
  PERCENTUAL_DIFERIMENTO   NUMBER(7,4),
  CST_IPI                  VARCHAR2(2),
  ENQUADRAMENTO_IPI        VARCHAR2(3),
  BASE_IPI                 NUMBER(15,2),
  ALIQUOTA_IPI             NUMBER(7,4),
  VALOR_IPI                NUMBER(15,2),
  BASE_II                  NUMBER(15,2),
  DESPESAS_ADUANEIRAS      NUMBER(15,2),
  VALOR_II                 NUMBER(15,2),
  VALOR_IOF                NUMBER(15,2),
  CST_PIS                  VARCHAR2(2),
  BASE_PIS                 NUMBER(15,2),
  ALIQUOTA_PIS             NUMBER(7,4),
  VALOR_PIS                NUMBER(15,2),
  CST_COFINS               VARCHAR2(2),
  BASE_COFINS              NUMBER(15,2),
  ALIQUOTA_COFINS          NUMBER(7,4),
  VALOR_COFINS             NUMBER(15,2),
  VALOR_TRIBUTOS           NUMBER(15,2),
  CODIGO_BENEFICIO         VARCHAR2(10),
  CODIGO_ANP               VARCHAR2(9),
  DESCRICAO_ANP            VARCHAR2(95),
  UF_CONSUMO               VARCHAR2(2),
  TIPO_ARMA                NUMBER(1),
  SERIE_ARMA               VARCHAR2(15),
  SERIE_CANO               VARCHAR2(15),
  DESCRICAO_ARMA           VARCHAR2(256),
  NUMERO_RECOPI            VARCHAR2(20),
  BASE_ICMS_UF_DEST        NUMBER(15,2),
  ALIQUOTA_ICMS_UF_DEST    NUMBER(7,4),
  ALIQUOTA_ICMS_INTER      NUMBER(7,4),
  VALOR_ICMS_UF_DEST       NUMBER(15,2),
  VALOR_ICMS_UF_REMET      NUMBER(15,2),
  INFORMACOES_ADICIONAIS   VARCHAR2(500),
  PEDIDO_COMPRA            VARCHAR2(15),
  ITEM_PEDIDO_COMPRA       NUMBER(6),
  SEQUENCIAL_ITEM_PEDIDO   NUMBER(15),
  NUMERO_DRAWNBACK         VARCHAR2(20)
);
-- The item's ICMS group beyond the own operation: the base reduction
-- (situations 20, 51, 70, 90), the tax substitution of the operation
-- (modBCST ... vICMSST: 10, 30, 70, 90, CSOSN 201, 202, 900), the substitution
-- retained before (60, CSOSN 500), the relieved ICMS with its reason (20, 30,
-- 40, 70, 90) and the credit of the Simples Nacional (CSOSN 101, 201, 900).
-- Rates in percent.
ALTER TABLE VELTA_NFE.ITEM_NOTA ADD (
  REDUCAO_BASE_ICMS        NUMBER(7,4),
  MODALIDADE_BASE_ICMS_ST  NUMBER(1),
  MVA_ICMS_ST              NUMBER(7,4),
  REDUCAO_BASE_ICMS_ST     NUMBER(7,4),
  BASE_ICMS_ST             NUMBER(15,2),
  ALIQUOTA_ICMS_ST         NUMBER(7,4),
  VALOR_ICMS_ST            NUMBER(15,2),
  BASE_ICMS_ST_RETIDO      NUMBER(15,2),
  ALIQUOTA_ICMS_ST_RETIDO  NUMBER(7,4),
  VALOR_ICMS_SUBSTITUTO    NUMBER(15,2),
  VALOR_ICMS_ST_RETIDO     NUMBER(15,2),
  VALOR_ICMS_DESONERADO    NUMBER(15,2),
  MOTIVO_DESONERACAO_ICMS  NUMBER(2),
  ALIQUOTA_CREDITO_SN      NUMBER(7,4),
  VALOR_CREDITO_SN         NUMBER(15,2)
);

-- The item lines of the NF-e text: the item with its note's company.
CREATE OR REPLACE VIEW VELTA_NFE.VW_ITEM_NFE2 AS
  SELECT I.*, NF.CODIGO_EMPRESA
    FROM VELTA_NFE.ITEM_NOTA I
    JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL;

-- Import declaration (DI) of an item and its additions.
CREATE TABLE VELTA_NFE.ITEM_NOTA_DI (
  ID_ITEM_NOTA_DI      NUMBER(15) NOT NULL,
  ID_ITEM_NOTA         NUMBER(15) NOT NULL,
  NUMERO_DI            VARCHAR2(15) NOT NULL,
  DATA_DI              DATE,
  LOCAL_DESEMBARACO    VARCHAR2(60),
  UF_DESEMBARACO       VARCHAR2(2),
  DATA_DESEMBARACO     DATE,
  VIA_TRANSPORTE       NUMBER(2),
  VALOR_AFRMM          NUMBER(15,2),
  TIPO_INTERMEDIO      NUMBER(1),
  CODIGO_EXPORTADOR    VARCHAR2(60),
  CONSTRAINT PK_ITEM_NOTA_DI PRIMARY KEY (ID_ITEM_NOTA_DI)
);
CREATE INDEX VELTA_NFE.IX_ITEM_NOTA_DI_ITEM ON VELTA_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA);
CREATE TABLE VELTA_NFE.ITEM_NOTA_DI_ADICAO (
  ID_ITEM_NOTA_DI_ADICAO  NUMBER(15) NOT NULL,
  ID_ITEM_NOTA_DI         NUMBER(15) NOT NULL,
  NUMERO_ADICAO           NUMBER(3) NOT NULL,
  SEQUENCIA               NUMBER(3) NOT NULL,
  CODIGO_FABRICANTE       VARCHAR2(60),
  VALOR_DESCONTO          NUMBER(15,2),
  CONSTRAINT PK_ITEM_NOTA_DI_ADICAO PRIMARY KEY (ID_ITEM_NOTA_DI_ADICAO)
);
CREATE INDEX VELTA_NFE.IX_ITEM_NOTA_DI_ADICAO_DI ON VELTA_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA_DI);

-- Indirect export of an item: the export registration, the key of the
-- exporting note and the quantity exported.
CREATE TABLE VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND (
  ID_ITEM_NOTA_EXPORTACAO_IND  NUMBER(15) NOT NULL,
  ID_ITEM_NOTA                 NUMBER(15) NOT NULL,
  NUMERO_REGISTRO              VARCHAR2(12),
  CHAVE_ACESSO                 VARCHAR2(44) NOT NULL,
  QUANTIDADE                   NUMBER(15,4) NOT NULL,
  CONSTRAINT PK_ITEM_NOTA_EXPORTACAO_IND PRIMARY KEY (ID_ITEM_NOTA_EXPORTACAO_IND)
);
CREATE INDEX VELTA_NFE.IX_ITEM_NOTA_EXP_IND_ITEM ON VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND (ID_ITEM_NOTA);

-- Documents a note refers to. TIPO_REFERENCIA: 'CE' the note an incoming
-- complement complements (ID_NOTA_FISCAL_REFERENCIADA), 'EI' an indirect
-- export, 'DV' a note returned, 'EN' and 'SA' incoming and outgoing documents,
-- 'EC' a fiscal coupon (ECF), 'CP' a coupon by key, 'PR' a producer's note,
-- 'DE' the return of an indirect export. A reference by key holds
-- CHAVE_ACESSO; the others hold the fields of the document.
CREATE TABLE VELTA_NFE.NOTA_FISCAL_REFERENCIA (
  ID_NOTA_FISCAL_REFERENCIA    NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL               NUMBER(15) NOT NULL,
  TIPO_REFERENCIA              VARCHAR2(2) NOT NULL,
  ID_NOTA_FISCAL_REFERENCIADA  NUMBER(15),
  CHAVE_ACESSO                 VARCHAR2(44),
  CODIGO_UF                    NUMBER(2),
  ANO_MES                      VARCHAR2(4),
  CNPJ                         VARCHAR2(14),
  CPF                          VARCHAR2(11),
  INSCRICAO_ESTADUAL           VARCHAR2(14),
  MODELO                       VARCHAR2(2),
  SERIE                        VARCHAR2(3),
  NUMERO                       NUMBER(9),
  NUMERO_ECF                   NUMBER(3),
  NUMERO_COO                   NUMBER(6),
  CONSTRAINT PK_NOTA_FISCAL_REFERENCIA PRIMARY KEY (ID_NOTA_FISCAL_REFERENCIA)
);
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_REFERENCIA_NOTA ON VELTA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL, TIPO_REFERENCIA);

-- The invoice (fatura) of a note and its installments (duplicatas).
CREATE TABLE VELTA_NFE.NOTA_FISCAL_FATURA (
  ID_NOTA_FISCAL   NUMBER(15) NOT NULL,
  NUMERO_FATURA    VARCHAR2(60),
  VALOR_ORIGINAL   NUMBER(15,2),
  VALOR_DESCONTO   NUMBER(15,2),
  VALOR_LIQUIDO    NUMBER(15,2),
  CONSTRAINT PK_NOTA_FISCAL_FATURA PRIMARY KEY (ID_NOTA_FISCAL)
);
CREATE TABLE VELTA_NFE.NOTA_FISCAL_DUPLICATA (
  ID_NOTA_FISCAL_DUPLICATA  NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL            NUMBER(15) NOT NULL,
  PARCELA                   NUMBER(3) NOT NULL,
  VENCIMENTO                DATE NOT NULL,
  VALOR                     NUMBER(15,2) NOT NULL,
  CONSTRAINT PK_NOTA_FISCAL_DUPLICATA PRIMARY KEY (ID_NOTA_FISCAL_DUPLICATA)
);
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_DUPLICATA_NOTA ON VELTA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, PARCELA);
CREATE OR REPLACE VIEW VELTA_NFE.VW_FATURA2 AS
  SELECT F.ID_NOTA_FISCAL, F.NUMERO_FATURA, F.VALOR_ORIGINAL, F.VALOR_DESCONTO, F.VALOR_LIQUIDO
    FROM VELTA_NFE.NOTA_FISCAL_FATURA F;

-- Card payments of a note. BANDEIRA: the card brand's name.
-- TIPO_INTEGRACAO: 1 integrated with the sale, 2 not integrated.
CREATE TABLE VELTA_NFE.NOTA_FISCAL_PAGAMENTO (
  ID_NOTA_FISCAL_PAGAMENTO  NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL            NUMBER(15) NOT NULL,
  FORMA_PAGAMENTO_SEFAZ     VARCHAR2(2),
  DESCRICAO                 VARCHAR2(60),
  VALOR                     NUMBER(15,2) NOT NULL,
  TIPO_INTEGRACAO           NUMBER(1),
  CNPJ_CREDENCIADORA        VARCHAR2(14),
  BANDEIRA                  VARCHAR2(30),
  AUTORIZACAO               VARCHAR2(20),
  CONSTRAINT PK_NOTA_FISCAL_PAGAMENTO PRIMARY KEY (ID_NOTA_FISCAL_PAGAMENTO)
);
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_PAGAMENTO_NOTA ON VELTA_NFE.NOTA_FISCAL_PAGAMENTO (ID_NOTA_FISCAL);

-- The entities allowed to download the authorised XML of a note.
CREATE TABLE VELTA_NFE.NOTA_FISCAL_AUTORIZA_XML (
  ID_NOTA_FISCAL_AUTORIZA_XML  NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL               NUMBER(15) NOT NULL,
  ID_ENTIDADE                  NUMBER(10) NOT NULL,
  CONSTRAINT PK_NOTA_FISCAL_AUTORIZA_XML PRIMARY KEY (ID_NOTA_FISCAL_AUTORIZA_XML)
);
CREATE INDEX VELTA_NFE.IX_NOTA_FISCAL_AUTORIZA_XML_NOTA ON VELTA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL);
-- ---- end of the NF-e builder -------------------------------------------------

-- ---- NF-e transmission ---------------------------------------------------------
-- What the send writes on a note: the authorisation protocol (the note's one
-- protocol column, which the screens show), the authorised XML, the
-- contingency justification and the denial date. A carrier listed in
-- TRANSPORTADORA_BLOQUEADA breaks the carrier rules with its message.
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  NUMERO_PROTOCOLO               VARCHAR2(30),
  ARQUIVO_NFE                    CLOB,
  JUSTIFICATIVA_CONTINGENCIA     VARCHAR2(256),
  DATA_DENEGACAO                 DATE
);
-- DATA_CONTINGENCIA: when the note entered the contingency form it has (null
-- in the normal form).
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  DATA_CONTINGENCIA              DATE
);
CREATE TABLE VELTA_NFE.TRANSPORTADORA_BLOQUEADA (
  SEQUENCIAL_TRANSPORTADORA NUMBER(10) NOT NULL,
  MENSAGEM                  VARCHAR2(200),
  CONSTRAINT PK_TRANSPORTADORA_BLOQUEADA PRIMARY KEY (SEQUENCIAL_TRANSPORTADORA)
);

-- ---- Bank slips: the finance parameters the slip form reads -----------------
ALTER TABLE VELTA_FIN.PARAMETROS ADD (
  IMPRIME_COMPROVANTE_ENTREGA  NUMBER(1) DEFAULT 0,
  CAMINHO_IMAGENS_COBREBEMX    VARCHAR2(255)
);
-- ---- bank-slip e-mail notification -------------------------------------------
-- The template (VELTA.AUTO_TEXTO) of the slip e-mail a company sends when it opts in.
ALTER TABLE VELTA_FIN.PARAMETROS ADD (
  ID_AUTO_TEXTO  NUMBER(10)
);
-- ---- end of the bank-slip e-mail notification ------------------------------
-- ---- E-document printing -------------------------------------------------------
-- UNIDADE_TRIBUTAVEL: the item's tributary unit when it differs from its
-- commercial unit UNIDADE (empty: the same).
ALTER TABLE VELTA_NFE.ITEM_NOTA ADD (
  UNIDADE_TRIBUTAVEL  VARCHAR2(6)
);
-- ---- end of the e-document printing --------------------------------------------

-- ---- NFS-e: service invoices and their RPS -----------------------------------
-- An NFS-e is an outgoing note of services: its outgoing invoice
-- (VELTA_MAT.NOTA_SAIDA) names the note (ID_NOTA_FISCAL) and the municipal
-- service activity (CODIGO_ATIVIDADE_SERVICO); each item of the note
-- (VELTA_NFE.ITEM_NOTA) has its service row with the taxes the RPS carries.
ALTER TABLE VELTA_MAT.NOTA_SAIDA ADD (
  ID_NOTA_FISCAL            NUMBER(15),
  CODIGO_ATIVIDADE_SERVICO  VARCHAR2(20)
);
CREATE INDEX VELTA_MAT.IX_NOTA_SAIDA_NOTA_FISCAL ON VELTA_MAT.NOTA_SAIDA (ID_NOTA_FISCAL);
-- The service lines of an outgoing invoice (VELTA_MAT.ITEM_NOTA_SERVICO) of an
-- NFS-e: the note's item they are (ID_ITEM_NOTA) in order (SEQUENCIA), BASE_*
-- the bases of PIS and COFINS, ALIQUOTA_* and CSLL, IRRF, INSS the rates in
-- percent, NATUREZA_OPERACAO the municipal nature of the operation.
ALTER TABLE VELTA_MAT.ITEM_NOTA_SERVICO ADD (
  ID_ITEM_NOTA          NUMBER(15),
  SEQUENCIA             NUMBER(5),
  BASE_PIS              NUMBER(15,2),
  ALIQUOTA_PIS          NUMBER(7,4),
  BASE_COFINS           NUMBER(15,2),
  ALIQUOTA_COFINS       NUMBER(7,4),
  CSLL                  NUMBER(7,4),
  IRRF                  NUMBER(7,4),
  INSS                  NUMBER(7,4),
  ALIQUOTA_ISS          NUMBER(7,4),
  NATUREZA_OPERACAO     VARCHAR2(10)
);
CREATE INDEX VELTA_MAT.IX_ITEM_NOTA_SERVICO_ITEM ON VELTA_MAT.ITEM_NOTA_SERVICO (ID_ITEM_NOTA);
-- The company's municipal registration and the address its service invoices
-- give the taker for billing questions; the taker's municipal registration.
ALTER TABLE VELTA_FIS.EMPRESA ADD (
  INSCRICAO_MUNICIPAL  VARCHAR2(20),
  EMAIL_FINANCEIRO     VARCHAR2(100)
);
ALTER TABLE VELTA_VEN.ENTIDADE ADD (
  INSCRICAO_MUNICIPAL  VARCHAR2(20)
);
-- ---- end of NFS-e ------------------------------------------------------------

-- ---- Expedition layout files ---------------------------------------------------
-- A customer may ask for a data file of every note shipped to it, in a layout
-- of its own (the sales module's "Cadastro de Layout de Arquivo
-- Expedição/Recepção"), mailed through the notification queue.
ALTER TABLE VELTA_FIN.CLIENTE ADD (
  ENVIAR_ARQUIVO_EXPEDICAO_EMAIL  NUMBER(1) DEFAULT 0,
  ID_LAYOUT_ARQUIVO_EXP_REC       NUMBER(10)
);
-- The template (VELTA.AUTO_TEXTO) of the expedition-file e-mail of a company.
ALTER TABLE VELTA_VEN.PARAMETROS ADD (
  ID_AUTO_TEXTO_EXPED_FAT_EMAIL  NUMBER(10)
);
-- FORMATO: "F" fixed width, "P" separated by ";", "I" by "|", "T" by ",",
-- "E" CSV with headings, "J" JSON.
CREATE TABLE VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (
  ID_LAYOUT_ARQUIVO_EXP_REC  NUMBER(10) NOT NULL,
  DESCRICAO                  VARCHAR2(100),
  ATIVO                      NUMBER(1) DEFAULT 1,
  EXPEDICAO                  NUMBER(1) DEFAULT 1,
  FORMATO                    VARCHAR2(1),
  CONSTRAINT PK_LAYOUT_ARQUIVO_EXP_REC PRIMARY KEY (ID_LAYOUT_ARQUIVO_EXP_REC)
);
CREATE SEQUENCE VELTA_VEN.SQ_LAYOUT_ARQUIVO_EXP_REC START WITH 1 INCREMENT BY 1 NOCACHE;
-- The registry of the fields a layout may hold: CAMPO names a column of
-- V_DADOS_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO is the file's column heading.
CREATE TABLE VELTA_VEN.EXP_EXPEDICAO_CAMPOS (
  ID_EXP_EXPEDICAO_CAMPOS  NUMBER(10) NOT NULL,
  CAMPO                    VARCHAR2(60) NOT NULL,
  DESCRICAO                VARCHAR2(100) NOT NULL,
  PERMITE_EDICAO           NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_EXP_EXPEDICAO_CAMPOS PRIMARY KEY (ID_EXP_EXPEDICAO_CAMPOS)
);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (1, 'NUMERO_NOTA', 'Nota Fiscal', 0);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (2, 'SERIE', 'Serie', 0);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (3, 'DATA_EMISSAO', 'Data Emissao', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (4, 'HORA_EMISSAO', 'Hora Emissao', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (5, 'NUMERO_PEDIDO', 'Pedido', 0);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (6, 'CODIGO_PRODUTO', 'Produto', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (7, 'DESCRICAO_PRODUTO', 'Descricao', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (8, 'LOTE', 'Lote', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (9, 'QUANTIDADE', 'Quantidade', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (10, 'PESO', 'Peso Liquido', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (11, 'DATA_PRODUCAO', 'Data Producao', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (12, 'DATA_VALIDADE', 'Data Validade', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (13, 'CNPJ_EMITENTE', 'CNPJ Emitente', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (14, 'TEXTO_FIXO_1', 'Texto Fixo 1', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (15, 'TEXTO_FIXO_2', 'Texto Fixo 2', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (16, 'ZEROS_1', 'Zeros 1', 1);
INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (17, 'ZEROS_2', 'Zeros 2', 1);
-- The fields of a layout, in ORDEM, each with its format text.
CREATE TABLE VELTA_VEN.LAYOUT_EXP_REC_CAMPOS (
  ID_LAYOUT_EXP_REC_CAMPOS   NUMBER(10) NOT NULL,
  ID_LAYOUT_ARQUIVO_EXP_REC  NUMBER(10) NOT NULL,
  ID_EXP_EXPEDICAO_CAMPOS    NUMBER(10) NOT NULL,
  ORDEM                      NUMBER(5) NOT NULL,
  FORMATO                    VARCHAR2(100),
  CONSTRAINT PK_LAYOUT_EXP_REC_CAMPOS PRIMARY KEY (ID_LAYOUT_EXP_REC_CAMPOS)
);
CREATE SEQUENCE VELTA_VEN.SQ_LAYOUT_EXP_REC_CAMPOS START WITH 1 INCREMENT BY 1 NOCACHE;
-- What the dispatch's scanner read of each note: one row per box of an item.
CREATE TABLE VELTA_VEN.EXPEDICAO_LEITURA (
  ID_EXPEDICAO_LEITURA  NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL        NUMBER(15) NOT NULL,
  ID_ITEM_NOTA          NUMBER(15),
  NUMERO_PEDIDO         NUMBER(15),
  LOTE                  VARCHAR2(30),
  QUANTIDADE            NUMBER(15,4),
  PESO                  NUMBER(15,3),
  DATA_PRODUCAO         DATE,
  DATA_VALIDADE         DATE,
  CONSTRAINT PK_EXPEDICAO_LEITURA PRIMARY KEY (ID_EXPEDICAO_LEITURA)
);
CREATE SEQUENCE VELTA_VEN.SQ_EXPEDICAO_LEITURA START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE INDEX VELTA_VEN.IX_EXPEDICAO_LEITURA_NOTA ON VELTA_VEN.EXPEDICAO_LEITURA (ID_NOTA_FISCAL);
CREATE OR REPLACE VIEW VELTA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP AS
  SELECT C.ID_EXP_EXPEDICAO_CAMPOS, C.CAMPO, C.DESCRICAO, C.PERMITE_EDICAO FROM VELTA_VEN.EXP_EXPEDICAO_CAMPOS C;
CREATE OR REPLACE VIEW VELTA_VEN.V_ARQUIVO_EXPEDICAO AS
  SELECT L.ID_LAYOUT_ARQUIVO_EXP_REC, L.ID_EXP_EXPEDICAO_CAMPOS, C.CAMPO, L.FORMATO, L.ORDEM
    FROM VELTA_VEN.LAYOUT_EXP_REC_CAMPOS L
    JOIN VELTA_VEN.EXP_EXPEDICAO_CAMPOS C ON C.ID_EXP_EXPEDICAO_CAMPOS = L.ID_EXP_EXPEDICAO_CAMPOS;
-- One row per scanner read of a note; the columns are the registry's fields.
CREATE OR REPLACE VIEW VELTA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC AS
  SELECT X.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO NUMERO_NOTA, NF.SERIE, NF.DATA_EMISSAO,
         TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') HORA_EMISSAO, X.NUMERO_PEDIDO,
         I.CODIGO_PRODUTO, I.DESCRICAO DESCRICAO_PRODUTO, X.LOTE, X.QUANTIDADE, X.PESO, X.DATA_PRODUCAO,
         X.DATA_VALIDADE, E.CGC CNPJ_EMITENTE, CAST(NULL AS VARCHAR2(1)) TEXTO_FIXO_1,
         CAST(NULL AS VARCHAR2(1)) TEXTO_FIXO_2, CAST(NULL AS VARCHAR2(1)) ZEROS_1, CAST(NULL AS VARCHAR2(1)) ZEROS_2
    FROM VELTA_VEN.EXPEDICAO_LEITURA X
    JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL
    LEFT JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_ITEM_NOTA = X.ID_ITEM_NOTA
    LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA;
-- ---- end of expedition layout files ----------------------------------------------

-- ---- trip monitoring: the route provider's ids of an NF-e and its items ----------
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  ID_INTEGRACAO_MONITORAMENTO  VARCHAR2(50)
);
ALTER TABLE VELTA_NFE.ITEM_NOTA ADD (
  ID_INTEGRACAO_MONITORAMENTO  VARCHAR2(50),
  SEQUENCIAL_PRODUTO           NUMBER(10),
  QUANTIDADE_VOLUMES           NUMBER(10)
);
-- ---- end of trip monitoring ---------------------------------------------------
-- ---- Carrier e-mail of the shipping lists -------------------------------------
-- A carrier told by e-mail which notes of a shipping list it carries: the
-- switch and its template (VELTA.AUTO_TEXTO); the company's sender address of
-- its outgoing invoices.
ALTER TABLE VELTA_VEN.TRANSPORTADORA ADD (
  ENVIAR_EMAIL_TRANSPORTADORA  NUMBER(1) DEFAULT 0,
  ID_AUTO_TEXTO                NUMBER(10)
);
ALTER TABLE VELTA_FIS.EMPRESA ADD (
  MAIL_FATURAMENTO_SAIDA  VARCHAR2(255)
);
-- The outgoing notes of the shipping lists (the list of each note's order),
-- with what the carrier's e-mail tells of them. The load's vehicle plate and
-- the invoices' gross weights are read here once the load and the invoice
-- weights are kept; until then they are Null.
CREATE OR REPLACE VIEW VELTA_VEN.V_NOTAS_ROMANEIO AS
  SELECT P.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_NOTA_SAIDA, NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO,
         NS.NOTA_SAIDA, NVL(NF.DATA_EMISSAO, NS.DATA_SAIDA) DATA_EMISSAO, NF.CHAVE_ACESSO,
         NS.PESO_BRUTO, NS.VALOR_TOTAL, EQ.PLACA PLACA_VEICULO,
         NF.SEQUENCIAL_TRANSPORTADORA, NS.CODIGO_EMPRESA
    FROM VELTA_MAT.NOTA_SAIDA NS
    JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
    LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL
    LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
    LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
   WHERE P.SEQUENCIAL_ROMANEIO IS NOT NULL;
-- ---- end of the carrier e-mail -------------------------------------------------

-- ---- Shipping-list page: re-deliveries -------------------------------------------
-- The delivery control of an order that goes out again: SITUACAO 'F' when the
-- re-delivery is settled on the shipping list SEQUENCIAL_ROMANEIO_REENTREGA.
CREATE TABLE VELTA_VEN.CONTROLE_PEDIDO_ENTREGAS (
  ID_CONTROLE_PEDIDO_ENTREGAS    NUMBER(15) NOT NULL,
  SEQUENCIAL_PEDIDO              NUMBER(15) NOT NULL,
  SEQUENCIAL_ROMANEIO_REENTREGA  NUMBER(15),
  SITUACAO                       VARCHAR2(1),
  CONSTRAINT PK_CONTROLE_PEDIDO_ENTREGAS PRIMARY KEY (ID_CONTROLE_PEDIDO_ENTREGAS)
);
CREATE SEQUENCE VELTA_VEN.SQ_CONTROLE_PEDIDO_ENTREGAS START WITH 1 INCREMENT BY 1 NOCACHE;
-- The commitment term's document model of a company (VELTA.MODELO_DOCUMENTO).
ALTER TABLE VELTA_VEN.PARAMETROS ADD (
  ID_DOCUMENTO_TERMO_COMPROMISSO  NUMBER(10)
);
-- The order an outgoing invoice billed; the retained ICMS-ST an outgoing invoice
-- used of an incoming item (its incoming note and material), in units.
ALTER TABLE VELTA_MAT.NOTA_SAIDA ADD (
  SEQUENCIAL_PEDIDO_FATURADO  NUMBER(15)
);
ALTER TABLE VELTA_VEN.CONTROLE_ICMSST_RETIDO ADD (
  SEQUENCIAL_NOTA_ENTRADA  NUMBER(15),
  CODIGO_MATERIAL          NUMBER(10),
  UNIDADES_UTILIZADAS      NUMBER(15,4) DEFAULT 0,
  UNIDADES_DISPONIVEIS     NUMBER(15,4) DEFAULT 0
);
-- ---- end of the shipping-list page ------------------------------------------------

-- ---- NF-e send: receivables financing of a note ------------------------------------
-- SUPPLIER_PAY_CHAMADAS and SUPPLIER_PAY_FALHA belong to the stand-in of the
-- financing package: the calls it received, and the one it refuses.
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  SUPPLIER_PAY_DATA_CANCELADA  DATE,
  SUPPLIER_PAY_CHAMADAS        VARCHAR2(400),
  SUPPLIER_PAY_FALHA           VARCHAR2(30)
);
-- ---- end of receivables financing ---------------------------------------------
