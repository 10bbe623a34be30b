/* The month's opening balance computed in the server, one call per job.

   ALGSALDO_ARVUTA sums the institution's purchase and menu sheet lines from KUUP1 up to KUUP2
   (the month before) foodstuff by foodstuff, in the order the client once read them: by
   foodstuff, date, a day's incoming before its outgoing, document. An incoming line moves the
   price to the weighted average of what was there and what came (a stock that comes to nothing is
   worth nothing); an outgoing one leaves at that price. It stores an opening balance document
   dated KUUP2 with a line per foodstuff and then the document's total, the sum of the stored
   lines. The quantity is kept to the gram and the value to the cent, rounded half away from zero
   after the same small nudge the client's rounding gives (so that 1.005 keeps its cent), and
   never -0: the rows are the same to the bit as those the client wrote a line at a time.
   The rows go through the tables' triggers like any other (closed month, institution, journal).

   Every statement can run again after an interruption. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE ALGSALDO_ARVUTA (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
RETURNS (ID INTEGER, READ INTEGER, SUMMA NUMERIC(15,2))
AS
DECLARE VARIABLE KAUP INTEGER;
DECLARE VARIABLE LIIK INTEGER;
DECLARE VARIABLE KOGUS DOUBLE PRECISION;
DECLARE VARIABLE HIND DOUBLE PRECISION;
DECLARE VARIABLE GRUPP INTEGER;
DECLARE VARIABLE LAOS DOUBLE PRECISION;
DECLARE VARIABLE UUS DOUBLE PRECISION;
DECLARE VARIABLE YKSUS DOUBLE PRECISION;
DECLARE VARIABLE VAARTUS DOUBLE PRECISION;
DECLARE VARIABLE KOKKU DOUBLE PRECISION;
DECLARE VARIABLE RIDA_KOGUS DOUBLE PRECISION;
DECLARE VARIABLE RIDA_HIND DOUBLE PRECISION;
DECLARE VARIABLE GRAMM DOUBLE PRECISION;
DECLARE VARIABLE PAEV DATE;
DECLARE VARIABLE DOK INTEGER;
/* Rounded as the client rounds to a scale: after a nudge of 4 machine epsilons (1 + 2^-50), half away
   from zero, so that a typed 1.005 keeps its cent; never -0. */
DECLARE FUNCTION UMARDA (V DOUBLE PRECISION, KORDAJA DOUBLE PRECISION) RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE X DOUBLE PRECISION;
DECLARE VARIABLE T DOUBLE PRECISION;
DECLARE VARIABLE R DOUBLE PRECISION;
BEGIN
  X = V * KORDAJA * (1e0 + 1e0 / 1125899906842624);
  T = FLOOR(ABS(X));
  IF (ABS(X) - T >= 1e0 / 2) THEN
    T = T + 1;
  IF (X < 0) THEN
    T = -T;
  R = T / KORDAJA;
  IF (R = 0) THEN
    R = 0;
  RETURN R;
END
DECLARE RIDAD CURSOR FOR (
  SELECT KAUP, KUUP, 0 AS LIIK, ID AS DOK, -1 * COALESCE(KOGUS, 0e0) AS KOGUS,
         CAST(COALESCE(HIND, 0) AS DOUBLE PRECISION) AS HIND
  FROM OST_D JOIN OST_M ON MASTER = ID
  WHERE ASUTUSID = :ASUTUS AND KUUP >= :KUUP1 AND KUUP < :KUUP2 AND KAUP IS NOT NULL
  UNION ALL
  SELECT KAUP, KUUP, 1, ID,
         COALESCE(KOGUS1, 0e0) + COALESCE(KOGUS2, 0e0) + COALESCE(KOGUS3, 0e0) + COALESCE(KOGUS4, 0e0), 0e0
  FROM MYYK_D JOIN MYYK_M ON MASTER = ID
  WHERE ASUTUSID = :ASUTUS AND KUUP >= :KUUP1 AND KUUP < :KUUP2 AND KAUP IS NOT NULL
  ORDER BY 1, 2, 3, 4);
BEGIN
  GRAMM = 1e0 / 1000;
  READ = 0;
  KOKKU = 0;
  ID = GEN_ID(GEN_OST, 1);
  INSERT INTO OST_M (ID, ASUTUSID, KUUP, FIRMA, LAOJAAK) VALUES (:ID, :ASUTUS, :KUUP2, 'Laojääk', 1);
  GRUPP = NULL;
  OPEN RIDAD;
  WHILE (1 = 1) DO
  BEGIN
    FETCH RIDAD INTO :KAUP, :PAEV, :LIIK, :DOK, :KOGUS, :HIND;
    IF (ROW_COUNT = 0) THEN
      KAUP = NULL;
    /* A foodstuff's rows are over: its line, the quantity to the gram, the value to the cent of
       the unrounded stock, both rounded as the client rounds them. */
    IF (GRUPP IS NOT NULL AND (KAUP IS NULL OR KAUP <> GRUPP)) THEN
    BEGIN
      RIDA_KOGUS = UMARDA(LAOS, 1000e0);
      RIDA_HIND = UMARDA(LAOS * YKSUS, 100e0);
      INSERT INTO OST_D (MASTER, KAUP, KOGUS, HIND) VALUES (:ID, :GRUPP, :RIDA_KOGUS, :RIDA_HIND);
      KOKKU = KOKKU + RIDA_HIND;
      READ = READ + 1;
    END
    IF (KAUP IS NULL) THEN
      LEAVE;
    IF (GRUPP IS NULL OR KAUP <> GRUPP) THEN
    BEGIN
      GRUPP = KAUP;
      LAOS = 0;
      YKSUS = 0;
    END
    /* KOGUS: stock coming in is negative; HIND: the value coming in. A purchase line is incoming
       whatever its sign (a return lowers the stock at its own value). */
    IF (LIIK = 0) THEN
    BEGIN
      UUS = LAOS + (-KOGUS);
      VAARTUS = YKSUS * LAOS + HIND;
      IF (ABS(UUS) >= GRAMM) THEN
        YKSUS = VAARTUS / UUS;
      ELSE
        YKSUS = 0;
      LAOS = UUS;
    END
    ELSE
      LAOS = LAOS - KOGUS;
  END
  CLOSE RIDAD;
  KOKKU = UMARDA(KOKKU, 100e0);
  UPDATE OST_M SET SUMMA = :KOKKU WHERE ID = :ID;
  SUMMA = KOKKU;
  SUSPEND;
END^

EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE ON OST_M TO PROCEDURE ALGSALDO_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT, INSERT ON OST_D TO PROCEDURE ALGSALDO_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON MYYK_M TO PROCEDURE ALGSALDO_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON MYYK_D TO PROCEDURE ALGSALDO_ARVUTA';
  EXECUTE STATEMENT 'GRANT USAGE ON GENERATOR GEN_OST TO PROCEDURE ALGSALDO_ARVUTA';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE ALGSALDO_ARVUTA TO ROLE KELVO_HALDUR';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE ALGSALDO_ARVUTA TO ROLE KELVO_RAAMATUPIDAJA';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE ALGSALDO_ARVUTA TO ROLE KELVO_KOKK';
END^

SET TERM ; ^
