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
  PROTOCOLO                VARCHAR2(30),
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

-- Correction letters (CC-e) of an electronic document.
CREATE TABLE VELTA_NFE.NOTA_FISCAL_CCE (
  ID_NOTA_FISCAL_CCE  NUMBER(15) NOT NULL,
  ID_NOTA_FISCAL      NUMBER(15) NOT NULL,
  SEQUENCIA_EVENTO    NUMBER(3) NOT NULL,
  CORRECAO            VARCHAR2(1000),
  DATA_EVENTO         DATE,
  PROTOCOLO           VARCHAR2(30),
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

-- ---- Electronic-document screen ------------------------------------------------
-- What the electronic-document screen lists, selects and writes of a note.
-- ORIGEM: where the note comes from ("FE" a livestock purchase note, "A" an
-- outgoing invoice ...). TIPO_DOCUMENTO: 1 outgoing, 0 incoming.
-- NFE_TARJA_CANCELADA: the cancelled stamp goes on the printed document.
ALTER TABLE VELTA_NFE.NOTA_FISCAL ADD (
  ORIGEM                         VARCHAR2(2),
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
  IMPRIME_DOCUMENTO_PDF          NUMBER(1) DEFAULT 0,
  NFE_TARJA_CANCELADA            NUMBER(1) DEFAULT 0,
  NUMERO_LOTE                    NUMBER(15),
  USUARIO_TRANSMISSAO            VARCHAR2(30),
  XML_DESTINATARIO               CLOB,
  XML_CANCELAMENTO               CLOB
);

-- The notes the session's user may see on the electronic-document screen:
-- VISUALIZAR is 1 for the notes of the companies the user is permitted.
CREATE OR REPLACE VIEW VELTA_NFE.VW_NFE2 AS
  SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, VELTA.PERMISSAO_EMPRESA(NF.CODIGO_EMPRESA) VISUALIZAR
    FROM VELTA_NFE.NOTA_FISCAL NF;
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
