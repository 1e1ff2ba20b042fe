update CREDITCARD set CARDTYPE = 'Visa' where ID = 2;
update PCOMPUTER set NAME = 'Desk' where ID = 2;
