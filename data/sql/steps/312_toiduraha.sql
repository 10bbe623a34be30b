/* The month's food money walk in the server, one call per month.

   TOIDURAHA_ARVUTA makes the month's stock rows afresh (CREATELAOSEIS), then walks the days of
   the month. A day first takes in its purchase lines at a weighted average price (a stock of
   less than 0.001 in either direction is priced at 0), then its menu sheet lines leave at that
   price, each meal's quantity costing quantity x price. The lines of a day go by document, then
   by foodstuff and values, so that equal data always adds up in the same order; a line of no
   foodstuff moves nothing. A foodstuff without a stock row gets one at zero. Each day gets one
   SOOK row: the portions eaten by children (GRUPP <> 'ADM') and staff (GRUPP = 'ADM') per meal,
   and the meal's cost per portion, 0 when nobody ate. The fee procedure charges the eaters last;
   its ERR is returned.

   The arithmetic is done in double precision in the same order as the program did it row by
   row, so the values are the same to the bit. The rows go through the tables' triggers like any
   other (closed month, institution).

   Every statement can run again after an interruption. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE TOIDURAHA_ARVUTA (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
RETURNS (ERR INTEGER)
AS
DECLARE VARIABLE PAEV DATE;
DECLARE VARIABLE LIIK SMALLINT;
DECLARE VARIABLE KAUP INTEGER;
DECLARE VARIABLE K1 DOUBLE PRECISION;
DECLARE VARIABLE K2 DOUBLE PRECISION;
DECLARE VARIABLE K3 DOUBLE PRECISION;
DECLARE VARIABLE K4 DOUBLE PRECISION;
DECLARE VARIABLE LAOKOGUS DOUBLE PRECISION;
DECLARE VARIABLE LAOHIND DOUBLE PRECISION;
DECLARE VARIABLE UUS DOUBLE PRECISION;
DECLARE VARIABLE VAARTUS DOUBLE PRECISION;
DECLARE VARIABLE KULUS DOUBLE PRECISION;
DECLARE VARIABLE C1 DOUBLE PRECISION;
DECLARE VARIABLE C2 DOUBLE PRECISION;
DECLARE VARIABLE C3 DOUBLE PRECISION;
DECLARE VARIABLE C4 DOUBLE PRECISION;
DECLARE VARIABLE H INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE O INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE HA INTEGER;
DECLARE VARIABLE LA INTEGER;
DECLARE VARIABLE OA INTEGER;
DECLARE VARIABLE UA INTEGER;
BEGIN
  EXECUTE PROCEDURE CREATELAOSEIS :ASUTUS, :KUUP1, :KUUP2;

  PAEV = KUUP1;
  WHILE (PAEV < KUUP2) DO
  BEGIN
    C1 = 0e0;
    C2 = 0e0;
    C3 = 0e0;
    C4 = 0e0;
    /* LIIK 0 = purchase line (K1 quantity, K2 value coming in), 1 = menu sheet line (K1..K4 the
       meals' quantities). Empty values count as 0. */
    FOR SELECT R.LIIK, R.KAUP, R.K1, R.K2, R.K3, R.K4
        FROM (
          SELECT 0 AS LIIK, M.ID AS DOK, D.KAUP,
                 COALESCE(D.KOGUS, 0e0) AS K1, COALESCE(D.HIND, 0) AS K2, 0e0 AS K3, 0e0 AS K4
          FROM OST_M M JOIN OST_D D ON D.MASTER = M.ID
          WHERE M.ASUTUSID = :ASUTUS AND M.KUUP = :PAEV AND D.KAUP IS NOT NULL
          PLAN JOIN (M INDEX (IX_OST_M_ASUTUS_KUUP), D INDEX (IX_OST_D_MASTER))
          UNION ALL
          SELECT 1, M.ID, D.KAUP,
                 COALESCE(D.KOGUS1, 0e0), COALESCE(D.KOGUS2, 0e0), COALESCE(D.KOGUS3, 0e0), COALESCE(D.KOGUS4, 0e0)
          FROM MYYK_M M JOIN MYYK_D D ON D.MASTER = M.ID
          WHERE M.ASUTUSID = :ASUTUS AND M.KUUP = :PAEV AND D.KAUP IS NOT NULL
          PLAN JOIN (M INDEX (IX_MYYK_M_ASUTUS_KUUP), D INDEX (IX_MYYK_D_MASTER))
        ) R
        ORDER BY R.LIIK, R.DOK, R.KAUP, R.K1, R.K2, R.K3, R.K4
        INTO :LIIK, :KAUP, :K1, :K2, :K3, :K4
    DO
    BEGIN
      /* One statement a line: the SET sees the row as it was. */
      LAOHIND = NULL;
      IF (LIIK = 0) THEN
        UPDATE LAOSEIS
        SET KOGUS = COALESCE(KOGUS, 0e0) + :K1,
            HIND = IIF(ABS(COALESCE(KOGUS, 0e0) + :K1) >= 1e-3,
                       (COALESCE(HIND, 0e0) * COALESCE(KOGUS, 0e0) + :K2) / (COALESCE(KOGUS, 0e0) + :K1), 0e0)
        WHERE ASUTUSID = :ASUTUS AND KAUP = :KAUP
        RETURNING HIND INTO :LAOHIND;
      ELSE
      BEGIN
        KULUS = 0e0;
        KULUS = KULUS + K1;
        KULUS = KULUS + K2;
        KULUS = KULUS + K3;
        KULUS = KULUS + K4;
        UPDATE LAOSEIS SET KOGUS = COALESCE(KOGUS, 0e0) - :KULUS WHERE ASUTUSID = :ASUTUS AND KAUP = :KAUP
        RETURNING COALESCE(HIND, 0e0) INTO :LAOHIND;
      END
      IF (LAOHIND IS NULL) THEN
      BEGIN
        /* No stock row: one at zero, and the line moves it as above. */
        LAOKOGUS = 0e0;
        LAOHIND = 0e0;
        IF (LIIK = 0) THEN
        BEGIN
          UUS = LAOKOGUS + K1;
          VAARTUS = LAOHIND * LAOKOGUS + K2;
          IF (ABS(UUS) >= 1e-3) THEN
            LAOHIND = VAARTUS / UUS;
          INSERT INTO LAOSEIS (ASUTUSID, KAUP, KOGUS, HIND) VALUES (:ASUTUS, :KAUP, :UUS, :LAOHIND);
        END
        ELSE
          INSERT INTO LAOSEIS (ASUTUSID, KAUP, KOGUS, HIND) VALUES (:ASUTUS, :KAUP, :LAOKOGUS - :KULUS, 0e0);
      END
      IF (LIIK = 1) THEN
      BEGIN
        C1 = C1 + K1 * LAOHIND;
        C2 = C2 + K2 * LAOHIND;
        C3 = C3 + K3 * LAOHIND;
        C4 = C4 + K4 * LAOHIND;
      END
    END

    /* An eater of no group is neither child nor staff. */
    SELECT COALESCE(SUM(IIF(E.GRUPP <> 'ADM', P.H, 0)), 0), COALESCE(SUM(IIF(E.GRUPP <> 'ADM', P.L, 0)), 0),
           COALESCE(SUM(IIF(E.GRUPP <> 'ADM', P.O, 0)), 0), COALESCE(SUM(IIF(E.GRUPP <> 'ADM', P.U, 0)), 0),
           COALESCE(SUM(IIF(E.GRUPP = 'ADM', P.H, 0)), 0), COALESCE(SUM(IIF(E.GRUPP = 'ADM', P.L, 0)), 0),
           COALESCE(SUM(IIF(E.GRUPP = 'ADM', P.O, 0)), 0), COALESCE(SUM(IIF(E.GRUPP = 'ADM', P.U, 0)), 0)
    FROM SOOGIPAEVAD P JOIN LAPS E ON E.ID = P.LAPSID
    WHERE E.ASUTUSID = :ASUTUS AND P.KUUP = :PAEV
    INTO :H, :L, :O, :U, :HA, :LA, :OA, :UA;

    /* A meal nobody ate keeps the price 0: its cost is charged to nobody. */
    INSERT INTO SOOK (ASUTUSID, KUUP, HIND1, HIND2, HIND3, HIND4, H, L, O, U, HA, LA, OA, UA)
    VALUES (:ASUTUS, :PAEV,
            IIF(:H + :HA <> 0, :C1 / (:H + :HA), 0e0), IIF(:L + :LA <> 0, :C2 / (:L + :LA), 0e0),
            IIF(:O + :OA <> 0, :C3 / (:O + :OA), 0e0), IIF(:U + :UA <> 0, :C4 / (:U + :UA), 0e0),
            :H, :L, :O, :U, :HA, :LA, :OA, :UA);
    PAEV = PAEV + 1;
  END

  EXECUTE PROCEDURE CRT_TASU_RAPORT :ASUTUS, :KUUP1, :KUUP2 RETURNING_VALUES :ERR;
END^

EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'GRANT SELECT ON OST_M TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON OST_D TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON MYYK_M TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON MYYK_D TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON LAPS TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT ON SOOGIPAEVAD TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE ON LAOSEIS TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT INSERT ON SOOK TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE CREATELAOSEIS TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE CRT_TASU_RAPORT TO PROCEDURE TOIDURAHA_ARVUTA';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE TOIDURAHA_ARVUTA TO ROLE KELVO_HALDUR';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE TOIDURAHA_ARVUTA TO ROLE KELVO_RAAMATUPIDAJA';
END^

SET TERM ; ^
