/* The journal of changes, written by the database itself.

   LOGI holds one row per changed row: when, the database user and role, the table, the row's
   key, I (added), U (changed) or D (removed), the institution and month where the row has them,
   and in MUUDATUS one line per changed column: name, old value and new value separated by tabs
   (a value's backslash, tab and line end escaped as \\, \t and \n; an empty value is \N). One row
   per change keeps a trigger's cost to a single write, and a change reads back whole.

   A job that rewrites derived rows writes one row of its own (T) naming its table, institution
   and month; the rows it changes in that table, institution and month in the same transaction
   are counted into that row (RIDU) instead of journalled one by one. A job row is accepted only
   as written by this transaction (RDB$RECORD_VERSION), so a client cannot borrow another
   transaction's job, and whoever starts a job is named by its row. The count is written when the
   job ends (LOGI_TOO_LOPP), which a commit does too.

   The journal is never changed or removed, except by an administrator's purge of the rows older
   than a date: the purge row (P) is written first and names the date, and only rows older than
   the date of a purge row of this transaction may then be removed.

   Every statement can run again after an interruption. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_LOGI')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION E_LOGI ''Muudatuste logi ridu ei saa muuta ega kustutada.''';
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_LOGI')) THEN
    EXECUTE STATEMENT 'CREATE SEQUENCE GEN_LOGI';
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LOGI')) THEN
    EXECUTE STATEMENT 'CREATE TABLE LOGI (
      ID BIGINT NOT NULL,
      AEG TIMESTAMP NOT NULL,
      KASUTAJA VARCHAR(63) NOT NULL,
      ROLL VARCHAR(63),
      TABEL VARCHAR(31) NOT NULL,
      VOTI VARCHAR(200),
      TEGEVUS CHAR(1) NOT NULL,
      ASUTUSID INTEGER,
      KUUP DATE,
      RIDU INTEGER,
      MUUDATUS BLOB SUB_TYPE TEXT,
      CONSTRAINT PK_LOGI PRIMARY KEY (ID),
      CONSTRAINT CK_LOGI_TEGEVUS CHECK (TEGEVUS IN (''I'', ''U'', ''D'', ''T'', ''P'')))';
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_LOGI_AEG')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_LOGI_AEG ON LOGI (AEG)';
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_LOGI_ASUTUS')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_LOGI_ASUTUS ON LOGI (ASUTUSID, KUUP)';
END^

/* A value as one field of a MUUDATUS line. */
CREATE OR ALTER FUNCTION LOGI_V (V VARCHAR(8191)) RETURNS VARCHAR(8191)
AS
BEGIN
  IF (V IS NULL) THEN
    RETURN '\N';
  RETURN REPLACE(REPLACE(REPLACE(REPLACE(V, '\', '\\'), ASCII_CHAR(9), '\t'), ASCII_CHAR(10), '\n'),
                 ASCII_CHAR(13), '\r');
END^

/* Whoever may purge: the administrators, SYSDBA and the database's owner. */
CREATE OR ALTER FUNCTION LOGI_HALDUR RETURNS BOOLEAN
AS
BEGIN
  RETURN CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'KELVO_HALDUR'
    OR EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE'
                 AND TRIM(RDB$OWNER_NAME) = CURRENT_USER);
END^

/* The job of this transaction that covers a row of TABEL in institution A and month K, or null. */
CREATE OR ALTER FUNCTION LOGI_TOO (TABEL VARCHAR(31), A INTEGER, K DATE) RETURNS BIGINT
AS
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE N INTEGER;
BEGIN
  ID = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'LOGI_TOO') AS BIGINT);
  IF (ID IS NULL) THEN
    RETURN NULL;
  IF (EXISTS (SELECT 1 FROM LOGI L WHERE L.ID = :ID AND L.TEGEVUS = 'T' AND L.TABEL = :TABEL
                AND L.ASUTUSID IS NOT DISTINCT FROM :A AND L.KUUP IS NOT DISTINCT FROM :K
                AND L.RDB$RECORD_VERSION = CURRENT_TRANSACTION)) THEN
  BEGIN
    N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LOGI_RIDU',
                        COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'LOGI_RIDU') AS INTEGER), 0) + 1);
    RETURN ID;
  END
  RETURN NULL;
END^

/* The end of the job: its row count is written, and the rows after it are journalled one by one
   again. The program ends its jobs before committing; a commit ends the job as well. */
CREATE OR ALTER PROCEDURE LOGI_TOO_LOPP
AS
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE N INTEGER;
BEGIN
  ID = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'LOGI_TOO') AS BIGINT);
  IF (ID IS NOT NULL) THEN
    UPDATE LOGI SET RIDU = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'LOGI_RIDU') AS INTEGER), 0)
      WHERE ID = :ID AND TEGEVUS = 'T' AND RDB$RECORD_VERSION = CURRENT_TRANSACTION;
  N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LOGI_TOO', NULL);
  N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LOGI_RIDU', NULL);
END^

/* The start of a job that rewrites TABEL's rows of institution A in month K (its first day);
   one job at a time in a transaction. TOO is what the job is, in words. */
CREATE OR ALTER PROCEDURE LOGI_TOO_ALGUS (TABEL VARCHAR(31), A INTEGER, K DATE, TOO VARCHAR(200))
AS
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE N INTEGER;
BEGIN
  EXECUTE PROCEDURE LOGI_TOO_LOPP;
  IF (K IS NOT NULL) THEN
    K = K - EXTRACT(DAY FROM K) + 1;
  ID = GEN_ID(GEN_LOGI, 1);
  INSERT INTO LOGI (ID, AEG, KASUTAJA, TABEL, VOTI, TEGEVUS, ASUTUSID, KUUP, RIDU)
  VALUES (:ID, CURRENT_TIMESTAMP, '', :TABEL, LEFT(:TOO, 200), 'T', :A, :K, 0);
  N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LOGI_TOO', ID);
  N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LOGI_RIDU', 0);
END^

/* Who and when are the database's; the ID too. */
CREATE OR ALTER TRIGGER LOGI_LISAMINE FOR LOGI ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.TEGEVUS = 'P' AND NOT LOGI_HALDUR()) THEN
    EXCEPTION E_LOGI 'Teil ei ole õigust muudatuste logi puhastada.';
  IF (NEW.TEGEVUS = 'P' AND NEW.KUUP IS NULL) THEN
    EXCEPTION E_LOGI 'Logi puhastamisel tuleb anda kuupäev.';
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_LOGI, 1);
  NEW.AEG = CURRENT_TIMESTAMP;
  NEW.KASUTAJA = COALESCE(CURRENT_USER, '');
  NEW.ROLL = NULLIF(CURRENT_ROLE, 'NONE');
END^

/* Only the row count of this transaction's own job or purge row is written afterwards; a purge
   removes the rows older than its date. */
CREATE OR ALTER TRIGGER LOGI_MUUTMINE FOR LOGI ACTIVE BEFORE UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING) THEN
  BEGIN
    IF (OLD.TEGEVUS IN ('T', 'P')
        AND EXISTS (SELECT 1 FROM LOGI L WHERE L.ID = OLD.ID AND L.RDB$RECORD_VERSION = CURRENT_TRANSACTION)
        AND NEW.ID = OLD.ID AND NEW.AEG = OLD.AEG AND NEW.KASUTAJA = OLD.KASUTAJA
        AND NEW.ROLL IS NOT DISTINCT FROM OLD.ROLL AND NEW.TABEL = OLD.TABEL
        AND NEW.VOTI IS NOT DISTINCT FROM OLD.VOTI AND NEW.TEGEVUS = OLD.TEGEVUS
        AND NEW.ASUTUSID IS NOT DISTINCT FROM OLD.ASUTUSID AND NEW.KUUP IS NOT DISTINCT FROM OLD.KUUP
        AND NEW.MUUDATUS IS NOT DISTINCT FROM OLD.MUUDATUS) THEN
      EXIT;
  END
  ELSE IF (LOGI_HALDUR() AND EXISTS (SELECT 1 FROM LOGI P WHERE P.TEGEVUS = 'P' AND P.ID <> OLD.ID
                                       AND P.RDB$RECORD_VERSION = CURRENT_TRANSACTION
                                       AND OLD.AEG < P.KUUP)) THEN
    EXIT;
  EXCEPTION E_LOGI;
END^

/* Removes the journal rows older than ENNE, the purge itself journalled with the count. */
CREATE OR ALTER PROCEDURE LOGI_PUHASTA (ENNE DATE)
RETURNS (RIDU INTEGER)
AS
DECLARE VARIABLE ID BIGINT;
BEGIN
  IF (NOT LOGI_HALDUR()) THEN
    EXCEPTION E_LOGI 'Teil ei ole õigust muudatuste logi puhastada.';
  IF (ENNE IS NULL) THEN
    EXCEPTION E_LOGI 'Logi puhastamisel tuleb anda kuupäev.';
  ID = GEN_ID(GEN_LOGI, 1);
  INSERT INTO LOGI (ID, AEG, KASUTAJA, TABEL, VOTI, TEGEVUS, KUUP, RIDU)
  VALUES (:ID, CURRENT_TIMESTAMP, '', 'LOGI', 'enne ' || :ENNE, 'P', :ENNE, 0);
  DELETE FROM LOGI WHERE AEG < :ENNE AND ID <> :ID;
  RIDU = ROW_COUNT;
  UPDATE LOGI SET RIDU = :RIDU WHERE ID = :ID;
  SUSPEND;
END^

/* Writes the journal trigger of TABEL. The expressions name the row as @. (the old row for a
   removal, the new one otherwise): VOTI the key in words, ASUTUS the institution, KUU a day of
   the month or null. VEERUD, when given, lists the only columns journalled (' A B '); a row
   added or removed with all of them empty is not journalled. TOO names the table whose job
   covers these rows. */
CREATE OR ALTER PROCEDURE LOGI_TRIGER (TABEL VARCHAR(31), VOTI VARCHAR(1000), ASUTUS VARCHAR(1000),
                                       KUU VARCHAR(1000), VEERUD VARCHAR(1000), TOO VARCHAR(31))
AS
DECLARE VARIABLE VEERG VARCHAR(63);
DECLARE VARIABLE T BLOB SUB_TYPE TEXT;
DECLARE VARIABLE VAATA VARCHAR(8000) = '';
DECLARE VARIABLE SAMM VARCHAR(2000);
BEGIN
  SAMM = 'A = ' || COALESCE(ASUTUS, 'NULL') || '; K = ' || COALESCE(KUU, 'NULL') || '; ';
  T = 'CREATE OR ALTER TRIGGER LOGI_' || TABEL || ' FOR ' || TABEL
    || ' ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 30000 AS '
    || 'DECLARE VARIABLE M BLOB SUB_TYPE TEXT = ''''; DECLARE VARIABLE V VARCHAR(200); '
    || 'DECLARE VARIABLE A INTEGER; DECLARE VARIABLE K DATE; DECLARE VARIABLE J BIGINT; BEGIN '
    || 'IF (DELETING) THEN BEGIN ' || REPLACE(SAMM, '@.', 'OLD.') || 'END ELSE BEGIN '
    || REPLACE(SAMM, '@.', 'NEW.') || 'END '
    || 'IF (K IS NOT NULL) THEN K = K - EXTRACT(DAY FROM K) + 1; ';
  -- A row of a job is counted, not journalled: nothing else is done for it.
  IF (TOO IS NOT NULL) THEN
    T = T || 'IF (RDB$GET_CONTEXT(''USER_TRANSACTION'', ''LOGI_TOO'') IS NOT NULL) THEN BEGIN J = LOGI_TOO('''
      || TOO || ''', A, K); IF (J IS NOT NULL) THEN EXIT; END ';
  FOR SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF
      WHERE RF.RDB$RELATION_NAME = :TABEL ORDER BY RF.RDB$FIELD_POSITION
      INTO :VEERG
  DO
    IF (VEERUD IS NULL OR POSITION(' ' || VEERG || ' ' IN VEERUD) > 0) THEN
    BEGIN
      T = T || 'IF (NEW.' || VEERG || ' IS DISTINCT FROM OLD.' || VEERG || ') THEN M = M || ''' || VEERG
        || ''' || ASCII_CHAR(9) || LOGI_V(OLD.' || VEERG || ') || ASCII_CHAR(9) || LOGI_V(NEW.' || VEERG
        || ') || ASCII_CHAR(10); ';
      IF (VEERUD IS NOT NULL) THEN
        VAATA = VAATA || ' AND COALESCE(NEW.' || VEERG || ', OLD.' || VEERG || ', 0) = 0';
      ELSE
        VAATA = ' AND FALSE';
    END
  VAATA = '((UPDATING AND M = '''') OR (NOT UPDATING' || VAATA || '))';
  T = T || 'IF (' || VAATA || ') THEN EXIT; '
    || 'IF (DELETING) THEN V = LEFT(' || REPLACE(COALESCE(VOTI, ''''''), '@.', 'OLD.') || ', 200); '
    || 'ELSE V = LEFT(' || REPLACE(COALESCE(VOTI, ''''''), '@.', 'NEW.') || ', 200); ';
  T = T || 'INSERT INTO LOGI (AEG, KASUTAJA, TABEL, VOTI, TEGEVUS, ASUTUSID, KUUP, MUUDATUS) VALUES ('
    || 'CURRENT_TIMESTAMP, '''', ''' || TABEL || ''', :V, IIF(INSERTING, ''I'', IIF(UPDATING, ''U'', ''D'')), :A, :K, :M); END';
  EXECUTE STATEMENT T;
END^

EXECUTE BLOCK AS
BEGIN
  EXECUTE PROCEDURE LOGI_TRIGER 'ASUTUS', '''ID='' || @.ID', '@.ID', NULL, NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'LAPS', '''ID='' || @.ID', '@.ASUTUSID', NULL, NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'KAUP', '''ID='' || @.ID', 'NULL', NULL, NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'OST_M', '''ID='' || @.ID', '@.ASUTUSID', '@.KUUP', NULL, 'OST_M';
  EXECUTE PROCEDURE LOGI_TRIGER 'OST_D', '''MASTER='' || COALESCE(@.MASTER, '''') || '' KAUP='' || COALESCE(@.KAUP, '''')',
    '(SELECT M.ASUTUSID FROM OST_M M WHERE M.ID = @.MASTER)', '(SELECT M.KUUP FROM OST_M M WHERE M.ID = @.MASTER)',
    NULL, 'OST_M';
  EXECUTE PROCEDURE LOGI_TRIGER 'MYYK_M', '''ID='' || @.ID', '@.ASUTUSID', '@.KUUP', NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'MYYK_D', '''MASTER='' || COALESCE(@.MASTER, '''') || '' KAUP='' || COALESCE(@.KAUP, '''')',
    '(SELECT M.ASUTUSID FROM MYYK_M M WHERE M.ID = @.MASTER)', '(SELECT M.KUUP FROM MYYK_M M WHERE M.ID = @.MASTER)',
    NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'SOOGIPAEVAD', '''LAPSID='' || @.LAPSID || '' KUUP='' || @.KUUP',
    '(SELECT L.ASUTUSID FROM LAPS L WHERE L.ID = @.LAPSID)', '@.KUUP', NULL, 'SOOGIPAEVAD';
  EXECUTE PROCEDURE LOGI_TRIGER 'TASU', '''LAPSID='' || @.LAPSID || '' KUUP='' || @.KUUP',
    '(SELECT L.ASUTUSID FROM LAPS L WHERE L.ID = @.LAPSID)', '@.KUUP', ' TASUTUD ', 'TASU';
  EXECUTE PROCEDURE LOGI_TRIGER 'ASUTUS_PANK', '''ASUTUSID='' || @.ASUTUSID', '@.ASUTUSID', NULL, NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'PANGA_IMPORT', '''ID='' || @.ID', '@.ASUTUSID', '@.KUUP', NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'PANGA_MAKSE', '''KONTO='' || @.KONTO || '' VIIDE='' || @.VIIDE',
    '(SELECT I.ASUTUSID FROM PANGA_IMPORT I WHERE I.ID = @.IMPORTID)', '@.KUUP', NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'PANGA_TAGASI', '''IMPORTID='' || @.IMPORTID || '' NR='' || @.NR',
    '(SELECT I.ASUTUSID FROM PANGA_IMPORT I WHERE I.ID = @.IMPORTID)',
    '(SELECT I.KUUP FROM PANGA_IMPORT I WHERE I.ID = @.IMPORTID)', NULL, NULL;
  EXECUTE PROCEDURE LOGI_TRIGER 'SULETUD_KUU', '''ASUTUSID='' || @.ASUTUSID || '' KUUP='' || @.KUUP',
    '@.ASUTUSID', '@.KUUP', NULL, NULL;
  -- The users' institutions, where that table is made.
  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KASUTAJA_ASUTUS')) THEN
    EXECUTE PROCEDURE LOGI_TRIGER 'KASUTAJA_ASUTUS', '''KASUTAJA='' || @.KASUTAJA || '' ASUTUSID='' || @.ASUTUSID',
      '@.ASUTUSID', NULL, NULL, NULL;
END^

/* A job still running when its transaction commits is ended there. */
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'CREATE OR ALTER TRIGGER LOGI_KINNITUS ACTIVE ON TRANSACTION COMMIT POSITION 0 AS
    BEGIN
      IF (RDB$GET_CONTEXT(''USER_TRANSACTION'', ''LOGI_TOO'') IS NOT NULL) THEN
        EXECUTE PROCEDURE LOGI_TOO_LOPP;
    END';
END^

SET TERM ; ^
