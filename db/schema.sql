/* Veltor testing database: the tables and generators the administration
   client reads and writes. The database is created with
   DEFAULT CHARACTER SET WIN1251; this file holds everything after that. */

CREATE GENERATOR GEN_FAKULTET_ID;
CREATE GENERATOR GEN_STUDENT_ID;
CREATE GENERATOR GEN_DISCIPLINA_ID;
CREATE GENERATOR GEN_D_F_K_ID;
CREATE GENERATOR GEN_RESULTAT_ID;

/* The names people read and look up: ordered, grouped and compared in the
   alphabet of the data's language. WIN1251_UA puts Ґ after Г, Є after Е,
   І and Ї after И (and Russian Ё after Е), keeps a capital and its small
   letter together and compares letter case as the byte order does; the
   bare WIN1251 order puts Є, І, Ї, Ґ and Ё before А. */
CREATE DOMAIN TEXT_UA_10 AS VARCHAR(10) CHARACTER SET WIN1251 COLLATE WIN1251_UA;
CREATE DOMAIN TEXT_UA_50 AS VARCHAR(50) CHARACTER SET WIN1251 COLLATE WIN1251_UA;
CREATE DOMAIN TEXT_UA_255 AS VARCHAR(255) CHARACTER SET WIN1251 COLLATE WIN1251_UA;

CREATE TABLE FAKULTET (
    F_ID      INTEGER NOT NULL,
    NAZVA     TEXT_UA_255,
    KNAZVA    TEXT_UA_50,
    CONSTRAINT PK_FAKULTET PRIMARY KEY (F_ID)
);

CREATE TABLE STUDENT (
    S_ID      INTEGER NOT NULL,
    FAMILIYA  TEXT_UA_50,
    IMYA      TEXT_UA_50,
    OTCHESTVO TEXT_UA_50,
    F_ID      INTEGER,
    KURS      INTEGER,
    GRUPA     TEXT_UA_10,
    CONSTRAINT PK_STUDENT PRIMARY KEY (S_ID),
    CONSTRAINT FK_STUDENT_FAKULTET FOREIGN KEY (F_ID) REFERENCES FAKULTET (F_ID)
);

CREATE TABLE DISCIPLINA (
    D_ID      INTEGER NOT NULL,
    NAZVA     TEXT_UA_255,
    KNAZVA    TEXT_UA_255,
    CONSTRAINT PK_DISCIPLINA PRIMARY KEY (D_ID)
);

CREATE TABLE TEST (
    T_ID      INTEGER NOT NULL,
    NAZVA     TEXT_UA_255,
    TFILENAME VARCHAR(100),
    D_ID      INTEGER,
    CONSTRAINT PK_TEST PRIMARY KEY (T_ID),
    CONSTRAINT FK_TEST_DISCIPLINA FOREIGN KEY (D_ID) REFERENCES DISCIPLINA (D_ID)
);

/* Which course of which faculty studies which discipline. The rows are
   pure links, so they go with the discipline or faculty they name. */
CREATE TABLE D_F_K (
    DFK_ID    INTEGER NOT NULL,
    D_ID      INTEGER,
    F_ID      INTEGER,
    KURS      INTEGER,
    CONSTRAINT PK_D_F_K PRIMARY KEY (DFK_ID),
    /* A course studies a discipline or not: a second row for the same link
       (two administrators marking it, or a mark sent again after a lost
       connection) would survive the unmark of the first. */
    CONSTRAINT UQ_D_F_K UNIQUE (D_ID, F_ID, KURS),
    CONSTRAINT FK_D_F_K_DISCIPLINA FOREIGN KEY (D_ID) REFERENCES DISCIPLINA (D_ID)
        ON DELETE CASCADE,
    CONSTRAINT FK_D_F_K_FAKULTET FOREIGN KEY (F_ID) REFERENCES FAKULTET (F_ID)
        ON DELETE CASCADE
);

/* Written by the testing system: one row per test taken. */
CREATE TABLE RESULTAT (
    R_ID      INTEGER NOT NULL,
    S_ID      INTEGER NOT NULL,
    T_ID      INTEGER NOT NULL,
    OCINKA    DOUBLE PRECISION,
    VREMA     TIMESTAMP,
    CONSTRAINT PK_RESULTAT PRIMARY KEY (R_ID),
    CONSTRAINT FK_RESULTAT_STUDENT FOREIGN KEY (S_ID) REFERENCES STUDENT (S_ID),
    CONSTRAINT FK_RESULTAT_TEST FOREIGN KEY (T_ID) REFERENCES TEST (T_ID)
);

/* What the results view filters and orders by: the first window of a
   filtered or ordered view comes from an index instead of a scan of every
   result. The ordered ones end with R_ID, the view's tiebreaker, so that
   the server walks the index in the order asked. */
CREATE INDEX IX_RESULTAT_VREMA ON RESULTAT (VREMA, R_ID);
CREATE DESCENDING INDEX IX_RESULTAT_VREMA_DESC ON RESULTAT (VREMA, R_ID);
CREATE INDEX IX_RESULTAT_OCINKA ON RESULTAT (OCINKA, R_ID);
CREATE DESCENDING INDEX IX_RESULTAT_OCINKA_DESC ON RESULTAT (OCINKA, R_ID);
CREATE INDEX IX_STUDENT_KURS ON STUDENT (KURS);
CREATE INDEX IX_STUDENT_GRUPA ON STUDENT (GRUPA);
CREATE INDEX IX_STUDENT_FAMILIYA_UPPER ON STUDENT COMPUTED BY (UPPER(FAMILIYA));

COMMIT;
