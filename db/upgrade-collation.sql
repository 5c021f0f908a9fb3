/* Gives an existing Veltor testing database the alphabet of its data's
   language: faculty, student, discipline and test names (and groups) are
   ordered, grouped and compared in WIN1251_UA, as schema.sql makes them, so
   that Є, І, Ї and Ґ (and Russian Ё) take their places in the alphabet
   instead of coming before А. Run by the database's owner, while nobody else
   is connected:

     isql-fb -user SYSDBA -password ... host:database -i db/upgrade-collation.sql

   Running it again changes nothing. The program itself never changes the
   database's structure.

   Firebird 3 cannot give a column another collation directly; the columns
   take the collation of a domain instead, keeping their lengths. A column
   made longer since (for example VARCHAR(60)) is refused, and this script
   stops there without changing that column: widen the domain first. */

SET BAIL ON;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'TEXT_UA_10')) THEN
        EXECUTE STATEMENT
            'CREATE DOMAIN TEXT_UA_10 AS VARCHAR(10) CHARACTER SET WIN1251 COLLATE WIN1251_UA';
    IF (NOT EXISTS (SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'TEXT_UA_50')) THEN
        EXECUTE STATEMENT
            'CREATE DOMAIN TEXT_UA_50 AS VARCHAR(50) CHARACTER SET WIN1251 COLLATE WIN1251_UA';
    IF (NOT EXISTS (SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'TEXT_UA_255')) THEN
        EXECUTE STATEMENT
            'CREATE DOMAIN TEXT_UA_255 AS VARCHAR(255) CHARACTER SET WIN1251 COLLATE WIN1251_UA';
END^

SET TERM ; ^
COMMIT;

ALTER TABLE FAKULTET ALTER COLUMN NAZVA TYPE TEXT_UA_255;
ALTER TABLE FAKULTET ALTER COLUMN KNAZVA TYPE TEXT_UA_50;
ALTER TABLE STUDENT ALTER COLUMN FAMILIYA TYPE TEXT_UA_50;
ALTER TABLE STUDENT ALTER COLUMN IMYA TYPE TEXT_UA_50;
ALTER TABLE STUDENT ALTER COLUMN OTCHESTVO TYPE TEXT_UA_50;
ALTER TABLE STUDENT ALTER COLUMN GRUPA TYPE TEXT_UA_10;
ALTER TABLE DISCIPLINA ALTER COLUMN NAZVA TYPE TEXT_UA_255;
ALTER TABLE DISCIPLINA ALTER COLUMN KNAZVA TYPE TEXT_UA_255;
ALTER TABLE TEST ALTER COLUMN NAZVA TYPE TEXT_UA_255;
COMMIT;

/* An index keeps its entries in the order of its column's collation: every
   index on these tables that is not a key's own (those hold numbers only)
   is built again, the computed ones on the names included. */
SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE name VARCHAR(63);
BEGIN
    FOR SELECT TRIM(i.RDB$INDEX_NAME)
        FROM RDB$INDICES i
        WHERE i.RDB$RELATION_NAME IN ('FAKULTET', 'STUDENT', 'DISCIPLINA', 'TEST')
          AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0
          AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0
          AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS c
                          WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)
        INTO :name
    DO
        EXECUTE STATEMENT 'ALTER INDEX "' || REPLACE(name, '"', '""') || '" ACTIVE';
END^

SET TERM ; ^
COMMIT;
