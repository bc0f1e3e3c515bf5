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

-- ---- TX2 document text: notes, batch numbers ----------------------------------
-- The electronic notes as far as the TX2 text support reads and writes them:
-- the note's number, its recipient entity and carrier (whose billing e-mail
-- addresses the gateway mails the document to) and the last TX2 text composed
-- for it (ARQUIVO_TX2, overwritten on each build).
CREATE TABLE VELTA_NFE.NOTA_FISCAL (
  ID_NOTA_FISCAL             NUMBER(10) NOT NULL,
  NUMERO_DOCUMENTO           NUMBER(10),
  ID_ENTIDADE_DEST           NUMBER(10),
  SEQUENCIAL_TRANSPORTADORA  NUMBER(10),
  ARQUIVO_TX2                CLOB,
  CONSTRAINT PK_NOTA_FISCAL PRIMARY KEY (ID_NOTA_FISCAL)
);

-- Batch numbers of the TX2 batches handed to the gateway ("NumLote=").
CREATE SEQUENCE VELTA_NFE.SQ_NUMERO_LOTE START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- end of the TX2 document text ---------------------------------------------
