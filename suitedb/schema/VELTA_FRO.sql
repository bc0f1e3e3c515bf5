-- Schema VELTA_FRO: fleet.

-- ---------------------------------------------------------------------------
-- Incoming invoices: the fleet's company parameters (which materials are fuel).
CREATE TABLE VELTA_FRO.PARAMETRO_EMPRESA (
  CODIGO_EMPRESA              NUMBER(5) NOT NULL,
  CODIGO_GRUPO_COMBUSTIVEL    NUMBER(5),
  CODIGO_FAMILIA_COMBUSTIVEL  NUMBER(5),
  CONSTRAINT PK_PARAMETRO_EMPRESA_FRO PRIMARY KEY (CODIGO_EMPRESA)
);
