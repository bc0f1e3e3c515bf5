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
  CODIGO_TIPO             NUMBER(10),
  FROTA                   VARCHAR2(20),
  TARA                    NUMBER(15,3),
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
-- A fleet type: its capacities and its id at the route provider.
CREATE TABLE VELTA_FRO.TIPO_FROTA (
  CODIGO_TIPO          NUMBER(10) NOT NULL,
  DESCRICAO            VARCHAR2(60),
  CAPACIDADE_M3        NUMBER(15,3),
  CAPACIDADE_KG        NUMBER(15,3),
  ID_INTEGRACAO_RAVEX  VARCHAR2(50),
  CONSTRAINT PK_TIPO_FROTA PRIMARY KEY (CODIGO_TIPO)
);
-- The vehicles as the route planning reads them.
CREATE VIEW VELTA_FRO.V_EQUIPAMENTO AS
  SELECT E.CODIGO_EQUIPAMENTO, E.CODIGO_EMPRESA, E.DESCRICAO, E.PLACA, E.TIPO_RODADO, E.ID_INTEGRACAO_RAVEX,
         E.ID_PROPRIETARIO, E.CODIGO_TIPO, E.FROTA, E.TARA, E.ATIVO_INATIVO
    FROM VELTA_FRO.EQUIPAMENTO E;
-- ---- end of trip monitoring ---------------------------------------------------
-- ---- invoices printed on pre-printed forms: a vehicle's make ------------------
ALTER TABLE VELTA_FRO.EQUIPAMENTO ADD (
  MARCA  VARCHAR2(60)
);
