/* Document lines belong to their documents. A line may only be stored once its document is, and
   a document is deleted after its lines (the program deletes them first, in the same unit of
   work; the closed-month triggers see both). A database that already holds lines without their
   document keeps them until the user removes them (kelvo-admin orphan-lines --delete); the
   constraint is added only when no such line is left, by this step or, after the removal, by the
   program's next start, which runs this script again while a constraint is missing. Re-running
   it adds only what is missing. The engine checks a new key against rows deleted a moment ago as
   long as a connection that began before the deletion is open: refused then, the step is recorded
   all the same and the key is added at a later start. */
SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_OST_D_MASTER')
      AND NOT EXISTS (SELECT 1 FROM OST_D D
                      WHERE D.MASTER IS NOT NULL AND NOT EXISTS (SELECT 1 FROM OST_M M WHERE M.ID = D.MASTER))) THEN
    EXECUTE STATEMENT 'ALTER TABLE OST_D ADD CONSTRAINT FK_OST_D_MASTER FOREIGN KEY (MASTER) REFERENCES OST_M (ID)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_MYYK_D_MASTER')
      AND NOT EXISTS (SELECT 1 FROM MYYK_D D
                      WHERE D.MASTER IS NOT NULL AND NOT EXISTS (SELECT 1 FROM MYYK_M M WHERE M.ID = D.MASTER))) THEN
    EXECUTE STATEMENT 'ALTER TABLE MYYK_D ADD CONSTRAINT FK_MYYK_D_MASTER FOREIGN KEY (MASTER) REFERENCES MYYK_M (ID)';
END^

SET TERM ; ^
