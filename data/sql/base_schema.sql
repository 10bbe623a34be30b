/*
  Kelvo base schema: a database as the previous program version left it.
  The upgrade run at start-up replaces the body of CRT_TASU_RAPORT and
  creates VERSION, so neither the current fee body nor VERSION is here.

  Money a person types or the fee procedure computes is NUMERIC(15,2).
  What the program computes in floating point, and quantities, are
  DOUBLE PRECISION, so nothing is rounded twice.
*/

create generator gen_row;
create generator klient_id;
create generator gen_ost;
create generator gen_myyk;

create table asutus (
  id integer not null,
  nimi varchar(60),
  soogid varchar(10),
  paevad varchar(10),
  constraint pk_asutus primary key (id)
);

create table laps (
  id integer not null,
  asutusid integer,
  nimi varchar(60),
  grupp varchar(10),
  soogid varchar(10),
  paevad varchar(10),
  liik smallint,
  constraint pk_laps primary key (id),
  constraint fk_laps_asutus foreign key (asutusid) references asutus (id)
);

create table kaup (
  id integer not null,
  nimi varchar(60),
  yhik varchar(10),
  constraint pk_kaup primary key (id)
);

create table ost_m (
  id integer not null,
  asutusid integer,
  kuup date,
  nr varchar(20),
  firma varchar(60),
  laojaak smallint default 0,
  summa numeric(15,2),
  constraint pk_ost_m primary key (id),
  constraint fk_ost_m_asutus foreign key (asutusid) references asutus (id)
);

-- No key and no reference to OST_M: the opening balance posts its lines
-- before their document in the same transaction. Rows are told apart by
-- RDB$DB_KEY.
create table ost_d (
  master integer,
  kaup integer,
  kogus double precision,
  hind numeric(15,2),
  constraint fk_ost_d_kaup foreign key (kaup) references kaup (id)
);

create table myyk_m (
  id integer not null,
  asutusid integer,
  kuup date,
  constraint pk_myyk_m primary key (id),
  constraint fk_myyk_m_asutus foreign key (asutusid) references asutus (id)
);

create table myyk_d (
  master integer,
  kaup integer,
  kogus1 double precision default 0,
  kogus2 double precision default 0,
  kogus3 double precision default 0,
  kogus4 double precision default 0,
  constraint fk_myyk_d_kaup foreign key (kaup) references kaup (id)
);

create table laoseis (
  asutusid integer not null,
  kaup integer not null,
  kogus double precision,
  hind double precision,
  constraint pk_laoseis primary key (asutusid, kaup)
);

create table sook (
  asutusid integer not null,
  kuup date not null,
  hind1 double precision,
  hind2 double precision,
  hind3 double precision,
  hind4 double precision,
  h integer,
  l integer,
  o integer,
  u integer,
  ha integer,
  la integer,
  oa integer,
  ua integer,
  constraint pk_sook primary key (asutusid, kuup)
);

create table soogipaevad (
  lapsid integer not null,
  kuup date not null,
  h smallint not null,
  l smallint not null,
  o smallint not null,
  u smallint not null,
  constraint pk_soogipaevad primary key (lapsid, kuup),
  constraint fk_soogipaevad_laps foreign key (lapsid) references laps (id)
);

create table tasu (
  lapsid integer not null,
  kuup date not null,
  tasu numeric(15,2),
  tasutud numeric(15,2),
  paevi integer,
  volg numeric(15,2),
  constraint pk_tasu primary key (lapsid, kuup),
  constraint fk_tasu_laps foreign key (lapsid) references laps (id)
);

-- Holds only the last run of CRT_M_RAPORT.
create table myyk_raport (
  kuup date,
  kaupid integer,
  kogus double precision,
  hind double precision
);

create table koond (
  asutus integer not null,
  kuup date not null,
  algus double precision,
  sisse double precision,
  valja double precision,
  lopp double precision,
  constraint pk_koond primary key (asutus, kuup)
);

-- The per-day and per-document lookups of the stock procedures. Their
-- statistics date from when the tables were empty, so the procedures name
-- these indexes in their plans rather than trust the optimizer.
create index ix_ost_d_master on ost_d (master);
create index ix_myyk_d_master on myyk_d (master);
create index ix_ost_m_asutus_kuup on ost_m (asutusid, kuup);
create index ix_myyk_m_asutus_kuup on myyk_m (asutusid, kuup);

SET TERM ^ ;

-- Reads the lines only: the document row may not be posted yet.
create procedure ost_summa (id integer)
returns (summa numeric(15,2))
as
begin
  select coalesce(sum(hind), 0) from ost_d where master = :id into :summa;
end
^

create procedure createlaoseis (asutus integer, kuup1 date, kuup2 date)
as
begin
  delete from laoseis where asutusid = :asutus;

  insert into laoseis (asutusid, kaup, kogus, hind)
  select :asutus, r.kaup, 0, 0
  from (
    select d.kaup
    from ost_m m join ost_d d on d.master = m.id
    where m.asutusid = :asutus and m.kuup >= :kuup1 and m.kuup < :kuup2
      and d.kaup is not null
    plan join (m index (ix_ost_m_asutus_kuup), d index (ix_ost_d_master))
    union
    select d.kaup
    from myyk_m m join myyk_d d on d.master = m.id
    where m.asutusid = :asutus and m.kuup >= :kuup1 and m.kuup < :kuup2
      and d.kaup is not null
    plan join (m index (ix_myyk_m_asutus_kuup), d index (ix_myyk_d_master))
  ) r;

  -- The calculation writes one row per day afresh.
  delete from sook
  where asutusid = :asutus and kuup >= :kuup1 and kuup < :kuup2;
end
^

/*
  Prices the range's consumption the way the daily meal cost calculation
  does: stock starts at 0, each day first takes in all its purchase lines
  at a weighted average, then its outgoing lines leave at that average.
  Every foodstuff moves on its own, so the movements are walked foodstuff
  by foodstuff in date order with the stock in local variables.
*/
create procedure crt_m_raport (asutus integer, kuup1 date, kuup2 date)
returns (err integer, errkaup varchar(80), errkuup varchar(10))
as
declare variable kaup integer;
declare variable kuup date;
declare variable liik smallint;
declare variable kogus double precision;
declare variable summa double precision;
declare variable cur_kaup integer;
declare variable cur_kuup date;
declare variable laokogus double precision;
declare variable laohind double precision;
declare variable uus double precision;
declare variable vaartus double precision;
declare variable day_kogus double precision;
declare variable valja double precision;
declare variable algus double precision;
declare variable sisse double precision;
declare variable err_kuup date;
declare variable err_kaup integer;
begin
  err = 0;
  errkaup = null;
  errkuup = null;
  valja = 0;

  delete from myyk_raport;
  delete from laoseis where asutusid = :asutus;

  -- liik 0 = purchase line, 1 = outgoing line, so purchases of a day come
  -- first. Null quantities count as 0, as the client reads them.
  for select r.kaup, r.kuup, r.liik, r.kogus, r.summa
      from (
        select d.kaup, m.kuup, 0 as liik, m.id as dok,
               coalesce(d.kogus, 0e0) as kogus,
               cast(coalesce(d.hind, 0) as double precision) as summa
        from ost_m m join ost_d d on d.master = m.id
        where m.asutusid = :asutus and m.kuup >= :kuup1 and m.kuup < :kuup2
          and d.kaup is not null
        plan join (m index (ix_ost_m_asutus_kuup), d index (ix_ost_d_master))
        union all
        select d.kaup, m.kuup, 1, m.id,
               coalesce(d.kogus1, 0e0) + coalesce(d.kogus2, 0e0)
                 + coalesce(d.kogus3, 0e0) + coalesce(d.kogus4, 0e0),
               0e0
        from myyk_m m join myyk_d d on d.master = m.id
        where m.asutusid = :asutus and m.kuup >= :kuup1 and m.kuup < :kuup2
          and d.kaup is not null
        plan join (m index (ix_myyk_m_asutus_kuup), d index (ix_myyk_d_master))
      ) r
      order by r.kaup, r.kuup, r.liik, r.dok
      into :kaup, :kuup, :liik, :kogus, :summa
  do
  begin
    if (cur_kaup is distinct from kaup or cur_kuup is distinct from kuup) then
    begin
      -- Close the previous foodstuff's day.
      if (cur_kaup is not null) then
      begin
        if (day_kogus <> 0) then
          insert into myyk_raport (kuup, kaupid, kogus, hind)
          values (:cur_kuup, :cur_kaup, :day_kogus, :laohind);
        if (laokogus < -5e-4 and (err_kuup is null or cur_kuup < err_kuup)) then
        begin
          err_kuup = cur_kuup;
          err_kaup = cur_kaup;
        end
      end
      if (cur_kaup is distinct from kaup) then
      begin
        if (cur_kaup is not null) then
          insert into laoseis (asutusid, kaup, kogus, hind)
          values (:asutus, :cur_kaup, :laokogus, :laohind);
        cur_kaup = kaup;
        laokogus = 0;
        laohind = 0;
      end
      cur_kuup = kuup;
      day_kogus = 0;
    end

    if (liik = 0) then
    begin
      uus = laokogus + kogus;
      vaartus = laohind * laokogus + summa;
      if (abs(uus) >= 1e-3) then
        laohind = vaartus / uus;
      else
        laohind = 0;
      laokogus = uus;
    end
    else
    begin
      -- Checked once the day's purchases are all in, not between them:
      -- their order within a day is arbitrary.
      if (laokogus < -5e-4 and (err_kuup is null or kuup < err_kuup)) then
      begin
        err_kuup = kuup;
        err_kaup = kaup;
      end
      valja = valja + kogus * laohind;
      laokogus = laokogus - kogus;
      day_kogus = day_kogus + kogus;
      if (laokogus < -5e-4 and (err_kuup is null or kuup < err_kuup)) then
      begin
        err_kuup = kuup;
        err_kaup = kaup;
      end
    end
  end

  if (cur_kaup is not null) then
  begin
    if (day_kogus <> 0) then
      insert into myyk_raport (kuup, kaupid, kogus, hind)
      values (:cur_kuup, :cur_kaup, :day_kogus, :laohind);
    if (laokogus < -5e-4 and (err_kuup is null or cur_kuup < err_kuup)) then
    begin
      err_kuup = cur_kuup;
      err_kaup = cur_kaup;
    end
    insert into laoseis (asutusid, kaup, kogus, hind)
    values (:asutus, :cur_kaup, :laokogus, :laohind);
  end

  -- Same lines as the walk above, so LOPP matches the stock left.
  select coalesce(sum(case when m.laojaak = 1 then d.hind end), 0),
         coalesce(sum(case when m.laojaak = 1 then null else d.hind end), 0)
  from ost_m m join ost_d d on d.master = m.id
  where m.asutusid = :asutus and m.kuup >= :kuup1 and m.kuup < :kuup2
    and d.kaup is not null
  plan join (m index (ix_ost_m_asutus_kuup), d index (ix_ost_d_master))
  into :algus, :sisse;

  delete from koond where asutus = :asutus and kuup = :kuup1;
  insert into koond (asutus, kuup, algus, sisse, valja, lopp)
  values (:asutus, :kuup1, :algus, :sisse, :valja, :algus + :sisse - :valja);

  if (err_kuup is not null) then
  begin
    err = 1;
    errkuup = lpad(extract(day from err_kuup), 2, '0') || '.'
           || lpad(extract(month from err_kuup), 2, '0') || '.'
           || lpad(extract(year from err_kuup), 4, '0');
    select id || ' ' || coalesce(nimi, '') from kaup where id = :err_kaup
    into :errkaup;
  end
end
^

/*
  Fee of the month per eater: the eating days priced at the day's portion
  costs, and the days eaten. This version carries no debt.
*/
create procedure crt_tasu_raport (asutus integer, kuup1 date, kuup2 date)
returns (err integer)
as
declare variable laps integer;
begin
  err = 0;

  for select id from laps where asutusid = :asutus into :laps do
    delete from tasu where lapsid = :laps and kuup = :kuup1;

  insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg)
  select l.id, :kuup1,
    coalesce((
      select sum(p.h * cast(s.hind1 as numeric(10,2))
               + p.l * cast(s.hind2 as numeric(10,2))
               + p.o * cast(s.hind3 as numeric(10,2))
               + p.u * cast(s.hind4 as numeric(10,2)))
      from soogipaevad p
      join sook s on s.asutusid = :asutus and s.kuup = p.kuup
      where p.lapsid = l.id and p.kuup >= :kuup1 and p.kuup < :kuup2
    ), 0),
    0,
    (
      select count(*)
      from soogipaevad p
      join sook s on s.asutusid = :asutus and s.kuup = p.kuup
      where p.lapsid = l.id and p.kuup >= :kuup1 and p.kuup < :kuup2
        and p.h + p.l + p.o + p.u > 0
    ),
    0
  from laps l
  where l.asutusid = :asutus;
end
^

SET TERM ; ^
