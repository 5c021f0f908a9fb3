/* Adds to an existing Veltor testing database the rule that a course is
   linked to a discipline at most once (the same as in schema.sql), after
   removing the links stored twice, of which the oldest stays (an empty
   column counts as equal to an empty one, as the rule counts it). Run once,
   by the database's owner, while nobody else is connected:

     isql-fb -user SYSDBA -password ... host:database -i db/upgrade-course-links.sql

   The program itself never changes the database's structure. */

DELETE FROM D_F_K L
 WHERE EXISTS (SELECT 1 FROM D_F_K O
                WHERE O.D_ID IS NOT DISTINCT FROM L.D_ID
                  AND O.F_ID IS NOT DISTINCT FROM L.F_ID
                  AND O.KURS IS NOT DISTINCT FROM L.KURS
                  AND O.DFK_ID < L.DFK_ID);

/* The rule is added in a transaction of its own: the table must not be in
   use by the one that removed the duplicates. */
COMMIT;

ALTER TABLE D_F_K ADD CONSTRAINT UQ_D_F_K UNIQUE (D_ID, F_ID, KURS);

COMMIT;
