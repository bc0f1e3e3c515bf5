-- Schema velta_acad: academic tables.
-- Its tables, views and sequences join as the screens that use them are built.

-- ---------------------------------------------------------------------------
-- Accounts payable: enrolments that academic titles (origin C) name.
CREATE TABLE VELTA_ACAD.MATRICULA (
  ID_MATRICULA      NUMBER(15) NOT NULL,
  NUMERO_MATRICULA  VARCHAR2(30) NOT NULL,
  NOME_ALUNO        VARCHAR2(100),
  CONSTRAINT PK_MATRICULA PRIMARY KEY (ID_MATRICULA)
);
