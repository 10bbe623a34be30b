SET TERM ^! ;
ALTER PROCEDURE CRT_TASU_RAPORT (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
RETURNS (ERR INTEGER)
AS
  DECLARE VARIABLE laps INTEGER;
  DECLARE VARIABLE tasu NUMERIC(15,2);
  DECLARE VARIABLE paevi INTEGER;
  DECLARE VARIABLE volg NUMERIC(15,2);
  DECLARE VARIABLE hinnata INTEGER;
BEGIN
  ERR = 0;

  /* One pass per eater, and each fee row written once: a row per eating day would write the
     same pages over and over, each write waiting for the disk.
     Every eater of the institution gets the month's row afresh, eating days or not. What was
     paid in the month is kept: calculating a month again must not lose recorded payments. */
  for select id from laps where asutusid=:asutus into :laps do
  begin
    /* The debt carried from the month before (its first day is the only date in the window):
       its fee plus the debt it carried minus what was paid. An emptied amount counts as 0, so a
       cleared payment never wipes out the debt, and the debt is carried whether or not the
       month's days have their cost rows. */
    volg = null;
    select sum(coalesce(tasu,0)+coalesce(volg,0)-coalesce(tasutud,0)) from tasu
      where lapsid=:laps and kuup<:kuup1 and kuup>:kuup1-32 into :volg;
    if (volg is null) then
      volg = 0;

    /* The eating days at each cost row of their day, the portion costs in cents; a day with
       two cost rows counts twice. A portion cost left empty leaves the fee empty. */
    select coalesce(sum(p.h*cast(s.hind1 as numeric(10,2)) + p.l*cast(s.hind2 as numeric(10,2))
                      + p.o*cast(s.hind3 as numeric(10,2)) + p.u*cast(s.hind4 as numeric(10,2))), 0),
           count(*),
           count(p.h*cast(s.hind1 as numeric(10,2)) + p.l*cast(s.hind2 as numeric(10,2))
                 + p.o*cast(s.hind3 as numeric(10,2)) + p.u*cast(s.hind4 as numeric(10,2)))
      from soogipaevad p
      join sook s on s.asutusid=:asutus and s.kuup=p.kuup
      where p.lapsid=:laps and p.kuup>=:kuup1 and p.kuup<:kuup2 and p.h+p.l+p.o+p.u > 0
      into :tasu, :paevi, :hinnata;
    if (hinnata < paevi) then
      tasu = null;

    update tasu set tasu=:tasu,paevi=:paevi,volg=:volg where lapsid=:laps and kuup=:kuup1;
    if (row_count = 0) then
      insert into tasu (lapsid,kuup,tasu,tasutud,paevi,volg) values (:laps,:kuup1,:tasu,0,:paevi,:volg);
  end
END^!
SET TERM ; ^!
CREATE TABLE "VERSION" ("VER" INTEGER NOT NULL);
commit;
insert into version (ver) values (301);
