-- Schema VELTA_PCP: production.
-- Its tables, views and sequences join as the screens that use them are built.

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
