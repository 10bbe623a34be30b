/* The fee procedure's body as it was before it wrote each fee row once: day by day, one update
   of an eater's row per eating day. Kept to show that the one-pass body gives the same rows. */
SET TERM ^! ;
CREATE PROCEDURE CRT_TASU_RAPORT_DAYS (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
RETURNS (ERR INTEGER)
AS
  DECLARE VARIABLE laps INTEGER;
  DECLARE VARIABLE tasu NUMERIC(10,2);
  DECLARE VARIABLE cday DATE;
  DECLARE VARIABLE hind1 NUMERIC(10,2);
  DECLARE VARIABLE hind2 NUMERIC(10,2);
  DECLARE VARIABLE hind3 NUMERIC(10,2);
  DECLARE VARIABLE hind4 NUMERIC(10,2);
  DECLARE VARIABLE kord1 SMALLINT;
  DECLARE VARIABLE kord2 SMALLINT;
  DECLARE VARIABLE kord3 SMALLINT;
  DECLARE VARIABLE kord4 SMALLINT;
BEGIN
  ERR = 0;

  /* Every eater of the institution gets the month's row afresh, eating days or not. What was
     paid in the month is kept: calculating a month again must not lose recorded payments. */
  for select id from laps where asutusid=:asutus into :laps do
  begin
    update tasu set tasu=0,paevi=0,volg=0 where lapsid=:laps and kuup=:kuup1;
    if (row_count = 0) then
      insert into tasu (lapsid,kuup,tasu,tasutud,paevi,volg) values (:laps,:kuup1,0,0,0,0);
  end

  /* The debt carried from the month before (its first day is the only date in the window):
     its fee plus the debt it carried minus what was paid. An emptied amount counts as 0, so a
     cleared payment never wipes out the debt, and the debt is carried whether or not the
     month's days have their cost rows. */
  for select lapsid from tasu where kuup=:kuup1 and lapsid in(select id from laps where asutusid=:asutus)
    into :laps do
  begin
    tasu = 0;
    select sum(coalesce(tasu,0)+coalesce(volg,0)-coalesce(tasutud,0)) from tasu
      where lapsid=:laps and kuup<:kuup1 and kuup>:kuup1-32 into :tasu;
    if (tasu is null) then
      tasu = 0;
    update tasu set volg=:tasu where lapsid=:laps and kuup=:kuup1;
  end

  /* The cost of the eating days, day by day, at the day's portion costs in cents. */
  cday = kuup1;
  while (cday < kuup2) do
  begin
    for select hind1,hind2,hind3,hind4 from sook where asutusid=:ASUTUS and KUUP=:cday
      into :hind1,:hind2,:hind3,:hind4 do
    begin
      for select lapsid,tasu from tasu where kuup=:kuup1 and lapsid in(select id from laps where asutusid=:asutus)
        into :laps,:tasu do
      begin
        kord1 = 0;
        kord2 = 0;
        kord3 = 0;
        kord4 = 0;
        select H,L,O,U from soogipaevad where lapsid=:laps and kuup=:cday into :kord1,:kord2,:kord3,:kord4;
        if (kord1+kord2+kord3+kord4 > 0) then
          update tasu set tasu=tasu+(:kord1*:hind1+:kord2*:hind2+:kord3*:hind3+:kord4*:hind4),paevi=paevi+1
            where lapsid=:laps and kuup=:kuup1;
      end
    end
    cday = cday + 1;
  end
END^!
SET TERM ; ^!
