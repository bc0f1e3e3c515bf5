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

-- The enrolment's year, situation and series; series belong to a course,
-- courses to a company.
CREATE TABLE VELTA_ACAD.CURSO (
  ID_CURSO        NUMBER(10) NOT NULL,
  DESCRICAO       VARCHAR2(100),
  CODIGO_EMPRESA  NUMBER(5),
  CONSTRAINT PK_CURSO PRIMARY KEY (ID_CURSO)
);
-- A course's series (years or modules); an enrolment is made in a series.
CREATE TABLE VELTA_ACAD.SERIE (
  ID_SERIE   NUMBER(10) NOT NULL,
  DESCRICAO  VARCHAR2(100),
  ID_CURSO   NUMBER(10) NOT NULL,
  CONSTRAINT PK_SERIE PRIMARY KEY (ID_SERIE),
  CONSTRAINT FK_SERIE_CURSO FOREIGN KEY (ID_CURSO) REFERENCES VELTA_ACAD.CURSO (ID_CURSO)
);
ALTER TABLE VELTA_ACAD.MATRICULA ADD (
  ANO       NUMBER(4),
  SITUACAO  VARCHAR2(20),
  ID_SERIE  NUMBER(10)
);
