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
