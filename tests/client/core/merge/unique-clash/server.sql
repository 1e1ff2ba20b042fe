-- Both add a Mastercard with one number under ID 2; here card 1 takes the number
-- of the Visa added there; both add a bank account with one IBAN, and one each
-- without; both add Laptop on lap.lan, and there the name the suffix would give
-- is taken already.
insert into CREDITCARD (ID, Name, CARDTYPE, CARDNUMBER) values
  (2, 'MC', 'Mastercard', '5500000000000004'),
  (3, 'Visa new', 'Visa', '4222222222222222');
insert into BANKACCOUNT (ID, NAME, IBAN) values (2, 'Deposit', 'DE89370400440532013000'), (3, 'Cash', NULL);
insert into PCOMPUTER (ID, NAME, HOST, CPU) values
  (2, 'Laptop', 'lap.lan', 'i7'),
  (3, 'Laptop (conflict laptop 2024-05-01)', 'lap.lan', NULL);
