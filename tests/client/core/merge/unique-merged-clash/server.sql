-- Card 2 takes its type from here and its number from there, together the ones
-- of unchanged card 1; computer 2 likewise becomes computer 1.
update CREDITCARD set CARDNUMBER = '4111111111111111' where ID = 2;
update PCOMPUTER set HOST = 'desk.lan' where ID = 2;
