# A small dictionary for tests
aff=TestSpell.aff
dic=TestSpell.dic
