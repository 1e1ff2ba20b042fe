update CREDITCARD set CARDNUMBER = '4111111111111111' where ID = 2;
update PCOMPUTER set HOST = 'desk.lan' where ID = 2;
