-- Schema VELTA_RH: employees, who are the users (USERNAME is the database user).

CREATE TABLE VELTA_RH.FUNCIONARIO (
  CODIGO_FUNCIONARIO    NUMBER(10) NOT NULL,
  NOME                  VARCHAR2(100) NOT NULL,
  USERNAME              VARCHAR2(30),
  CODIGO_EMPRESA        NUMBER(5),
  ID_ENTIDADE           NUMBER(10),
  E_MAIL                VARCHAR2(100),
  ATIVO                 NUMBER(1) DEFAULT 1,
  CTE_PERMITIR_FATURAR  NUMBER(1) DEFAULT 1,
  CONSTRAINT PK_FUNCIONARIO PRIMARY KEY (CODIGO_FUNCIONARIO),
  CONSTRAINT UK_FUNCIONARIO_USERNAME UNIQUE (USERNAME)
);
CREATE SEQUENCE VELTA_RH.SQ_FUNCIONARIO START WITH 1 INCREMENT BY 1 NOCACHE;

-- Incoming invoices: rights of the employee (the database user) on invoices.
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  ALTERAR_VALOR_NOTA           NUMBER(1) DEFAULT 0,
  PERMITE_EXCLUIR_DISTRIB_FIN  NUMBER(1) DEFAULT 0,
  ALTERAR_DISTRIBUICAO         NUMBER(1) DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Accounts payable: the employee's rights on occurrences and cost rows, and
-- the GPS payment codes of the tax modalities.
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  PERMITE_EXCLUIR_OCORRENCIA   NUMBER(1) DEFAULT 1
);

CREATE TABLE VELTA_RH.PARAMETRO_PAGAMENTO_INSS (
  ID_PARAMETRO_PAGAMENTO_INSS  NUMBER(10) NOT NULL,
  CODIGO                       NUMBER(5) NOT NULL,
  DESCRICAO                    VARCHAR2(500) NOT NULL,
  CONSTRAINT PK_PARAMETRO_PAGAMENTO_INSS PRIMARY KEY (ID_PARAMETRO_PAGAMENTO_INSS)
);
INSERT INTO VELTA_RH.PARAMETRO_PAGAMENTO_INSS VALUES (1, 1007, 'Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP');
INSERT INTO VELTA_RH.PARAMETRO_PAGAMENTO_INSS VALUES (2, 2003, 'Empresas Optantes pelo Simples CNPJ');
INSERT INTO VELTA_RH.PARAMETRO_PAGAMENTO_INSS VALUES (3, 2100, 'Empresas em Geral CNPJ');
INSERT INTO VELTA_RH.PARAMETRO_PAGAMENTO_INSS VALUES (4, 2208, 'Empresas em Geral CEI');

-- Payable-title list: 1 lets the employee see every title, 0 (or no value)
-- only the titles the employee created.
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  VISUALIZAR_TITULO_PAGAR      NUMBER(1)
);

-- Bank slips and e-documents: 'V' the employee sees the merged slips on the
-- screen, any other value prints them.
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  MODO_EMISSAO_DOCUMENTO_EDOC  VARCHAR2(1)
);

-- ---- trip monitoring: the driver's (or assistant's) code at the provider ------
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  ID_MOTORISTA_TRAFEGUS  VARCHAR2(50)
);
-- ---- end of trip monitoring ---------------------------------------------------
-- ---- MDF-e drivers: the employee's function (the configuration names the drivers' one).
ALTER TABLE VELTA_RH.FUNCIONARIO ADD (
  CODIGO_FUNCAO  NUMBER(5)
);
-- ---- end of the MDF-e drivers ------------------------------------------------
