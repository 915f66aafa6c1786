/* credit.cmd [PRIVILEGE [AMOUNT]]: raises the credit of every user of one privilege
   (default NORMAL) by AMOUNT (default 100). The changes are in memory: save them in the
   editor, or run the macro with zarnpm-run --save. */
parse upper arg priv amount .
if priv = '' then priv = 'NORMAL'
if amount = '' then amount = 100
if \datatype(amount, 'W') then do
  say 'The amount must be a whole number, not' amount
  exit 1
end
n = ZRN_QueryUserCount()
changed = 0
do i = 0 to n - 1
  if ZRN_QueryPriviledge(i) = priv then do
    /* The credit field holds 0 to 65535. */
    new = max(0, min(65535, ZRN_QueryCredit(i) + amount))
    call ZRN_SetCredit i, new
    changed = changed + 1
  end
end
say 'Raised the credit of' changed priv 'users by' amount'.'
exit 0
