-- Schema VELTA_FRO: fleet.

-- ---------------------------------------------------------------------------
-- Incoming invoices: the fleet's company parameters (which materials are fuel).
CREATE TABLE VELTA_FRO.PARAMETRO_EMPRESA (
  CODIGO_EMPRESA              NUMBER(5) NOT NULL,
  CODIGO_GRUPO_COMBUSTIVEL    NUMBER(5),
  CODIGO_FAMILIA_COMBUSTIVEL  NUMBER(5),
  CONSTRAINT PK_PARAMETRO_EMPRESA_FRO PRIMARY KEY (CODIGO_EMPRESA)
);

-- ---- trip monitoring: vehicles ----------------------------------------------
-- TIPO_RODADO: the wheel type of the CT-e vocabulary (00 to 05).
CREATE TABLE VELTA_FRO.EQUIPAMENTO (
  CODIGO_EQUIPAMENTO      NUMBER(10) NOT NULL,
  CODIGO_EMPRESA          NUMBER(5),
  DESCRICAO               VARCHAR2(100),
  PLACA                   VARCHAR2(10),
  TIPO_RODADO             VARCHAR2(2),
  ATIVO                   NUMBER(1) DEFAULT 1,
  ID_INTEGRACAO_TRAFEGUS  VARCHAR2(50),
  ID_INTEGRACAO_RAVEX     VARCHAR2(50),
  UF_PLACA                VARCHAR2(2),
  ID_PROPRIETARIO         NUMBER(10),
  ATIVO_INATIVO           VARCHAR2(1) DEFAULT 'A',
  CONSTRAINT PK_EQUIPAMENTO PRIMARY KEY (CODIGO_EQUIPAMENTO)
);
-- The vehicle's owner (a carrier or cooperative) and its id at the route provider.
CREATE TABLE VELTA_FRO.PROPRIETARIO (
  ID_PROPRIETARIO      NUMBER(10) NOT NULL,
  NOME                 VARCHAR2(100),
  CPF_CNPJ             VARCHAR2(18),
  ID_INTEGRACAO_RAVEX  VARCHAR2(50),
  CONSTRAINT PK_PROPRIETARIO PRIMARY KEY (ID_PROPRIETARIO)
);
-- ---- end of trip monitoring ---------------------------------------------------
