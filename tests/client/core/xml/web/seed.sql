insert into WEB (ID, NAME, URL, EMAIL, USER, PASS, COMMENT) values
  (3, 'Поща', 'https://mail.example.bg/?a=1&b=2', 'ivan@example.bg', 'ivan', 'p"w<d>&''x', 'first line
second line'),
  (5, 'bank & co', NULL, NULL, '', 'secret', NULL),
  (9, NULL, 'http://x', 'x@y', 'u', 'p', '  blanks kept  ');
