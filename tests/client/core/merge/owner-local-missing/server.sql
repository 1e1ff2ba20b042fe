insert into MASTERPASSWORD (pass, Name, HOST, PORT, USERNAME, PASSWORD) values
  ('hash-1', 'Ivan', 'server.lan', 21100, 'ivan', 'secret');
