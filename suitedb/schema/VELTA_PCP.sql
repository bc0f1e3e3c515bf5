-- Schema VELTA_PCP: production.
-- Its tables, views and sequences join as the screens that use them are built.

-- ---- Slaughter apurations (SIGSIF) ----------------------------------------------
-- One apuration per company and slaughter date; FECHAMENTO_DATA set when it
-- was closed; SITUACAO 'A' open.
CREATE TABLE velta_pcp.sigsif_apuracao_abate (
  ID_SIGSIF_APURACAO_ABATE  NUMBER(10) NOT NULL,
  CODIGO_EMPRESA            NUMBER(5),
  DATA_ABATE                DATE,
  FECHAMENTO_DATA           DATE,
  SITUACAO                  VARCHAR2(1) DEFAULT 'A',
  CONSTRAINT PK_SIGSIF_APURACAO_ABATE PRIMARY KEY (ID_SIGSIF_APURACAO_ABATE)
);
CREATE SEQUENCE velta_pcp.sq_sigsif_apuracao_abate START WITH 1 INCREMENT BY 1 NOCACHE;
-- The slaughter batches of an apuration.
CREATE TABLE velta_pcp.sigsif_apuracao_abate_lote (
  ID_SIGSIF_APURACAO_ABATE_LOTE  NUMBER(10) NOT NULL,
  ID_SIGSIF_APURACAO_ABATE       NUMBER(10) NOT NULL,
  ID_LOTE_ABATE                  NUMBER(10) NOT NULL,
  CONSTRAINT PK_SIGSIF_APURACAO_ABATE_LOTE PRIMARY KEY (ID_SIGSIF_APURACAO_ABATE_LOTE)
);
CREATE SEQUENCE velta_pcp.sq_sigsif_apuracao_abate_lote START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- end of the slaughter apurations ---------------------------------------------
-- ---------------------------------------------------------------------------
-- Accounts payable: the serial bar-code reader of a workstation.
CREATE TABLE VELTA_PCP.PARAMETRO_BALANCA (
  CODIGO_EMPRESA         NUMBER(5) NOT NULL,
  ESTACAO                VARCHAR2(60) NOT NULL,
  PORTA_LEITOR           VARCHAR2(20),
  BITS_SEGUNDOS_LEITOR   NUMBER(6),
  BITS_DADOS_LEITOR      NUMBER(2),
  BITS_PARADA_LEITOR     NUMBER(3,1),
  PARIDADE_LEITOR        VARCHAR2(10),
  CONTROLE_FLUXO_LEITOR  VARCHAR2(10),
  CONSTRAINT PK_PARAMETRO_BALANCA PRIMARY KEY (CODIGO_EMPRESA, ESTACAO)
);

-- ---- reclassification of products ----------------------------------------
-- Production tables (OPERACAO 'C' consumption), their production orders, the
-- items consumed and the entry lots of those items.
CREATE TABLE VELTA_PCP.TABELA_PCP (
  ID_TABELA_PCP   NUMBER(15) NOT NULL,
  CODIGO_EMPRESA  NUMBER(5) NOT NULL,
  DATA_CRIACAO    DATE,
  OPERACAO        VARCHAR2(1),
  CONSTRAINT PK_TABELA_PCP PRIMARY KEY (ID_TABELA_PCP)
);
CREATE SEQUENCE VELTA_PCP.SQ_TABELA_PCP START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE TABLE VELTA_PCP.ORDEM_PRODUCAO (
  ID_ORDEM_PRODUCAO   NUMBER(15) NOT NULL,
  ID_TABELA_PCP       NUMBER(15) NOT NULL,
  SEQUENCIAL_PRODUTO  NUMBER(10) NOT NULL,
  CONSTRAINT PK_ORDEM_PRODUCAO PRIMARY KEY (ID_ORDEM_PRODUCAO)
);
CREATE SEQUENCE VELTA_PCP.SQ_ORDEM_PRODUCAO START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE TABLE VELTA_PCP.ITEM_TABELA_PCP (
  ID_ITEM_TABELA_PCP  NUMBER(15) NOT NULL,
  ID_TABELA_PCP       NUMBER(15) NOT NULL,
  ID_ORDEM_PRODUCAO   NUMBER(15) NOT NULL,
  SEQUENCIAL_PRODUTO  NUMBER(10) NOT NULL,
  CONSTRAINT PK_ITEM_TABELA_PCP PRIMARY KEY (ID_ITEM_TABELA_PCP)
);
CREATE SEQUENCE VELTA_PCP.SQ_ITEM_TABELA_PCP START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE TABLE VELTA_PCP.LOTE_ENTRADA (
  ID_LOTE_ENTRADA      NUMBER(15) NOT NULL,
  ID_ITEM_TABELA_PCP   NUMBER(15),
  NUMERO_CAIXA         NUMBER(15),
  CODIGO_ALMOXARIFADO  NUMBER(5),
  PESO                 NUMBER(15,3) DEFAULT 0,
  CONSTRAINT PK_LOTE_ENTRADA PRIMARY KEY (ID_LOTE_ENTRADA)
);
CREATE SEQUENCE VELTA_PCP.SQ_LOTE_ENTRADA START WITH 1 INCREMENT BY 1 NOCACHE;
-- ---- shipped-box transfer between orders ---------------------------------
-- The SIF (federal inspection) number a box was produced under.
ALTER TABLE VELTA_PCP.ITEM_TABELA_PCP ADD (
  CODIGO_SIF  NUMBER(10)
);
ALTER TABLE VELTA_PCP.LOTE_ENTRADA ADD (
  CODIGO_SIF  NUMBER(10)
);
-- ---- end of the shipped-box transfer between orders ----------------------
-- ---- traceability export ---------------------------------------------------------
-- A lot's production date-time, shipping pallet, slaughter date and, for a lot
-- of a received product, the received item; a production order's slaughter
-- date and SIF.
ALTER TABLE VELTA_PCP.LOTE_ENTRADA ADD (
  DATA_PRODUCAO             DATE,
  PALETE_EXPEDICAO          VARCHAR2(30),
  DATA_ABATE                DATE,
  ID_ITEM_RECEPCAO_PRODUTO  NUMBER(15)
);
ALTER TABLE VELTA_PCP.ORDEM_PRODUCAO ADD (
  DATA_ABATE  DATE,
  CODIGO_SIF  NUMBER(10)
);
-- The quarters a carcass is cut into: name and half carcass (1 or 2).
CREATE TABLE VELTA_PCP.QUARTEIO (
  ID_QUARTEIO  NUMBER(10) NOT NULL,
  DESCRICAO    VARCHAR2(60),
  BANDA        NUMBER(1),
  CONSTRAINT PK_QUARTEIO PRIMARY KEY (ID_QUARTEIO)
);
-- ---- end of the traceability export ----------------------------------------------
