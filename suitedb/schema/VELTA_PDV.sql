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
