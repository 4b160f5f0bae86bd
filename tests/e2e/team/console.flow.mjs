// Ada, an operator of the demo server, browses the operator console: figures and both charts, the period and
// page read defensively from the address, the teams table searched; Ben meets the gate and a 403.
import assert from 'node:assert/strict';
import { apiAs, axeCheck, BASE, shot, step } from '../conversations/harness.mjs';
import { signIn } from '../work/demo.mjs';

export default async function consoleFlow({ browser }) {
  const ada = await signIn(browser, 'ada');

  await step('the overview: six figures and two charts, axe clean', async () => {
    await ada.page.goto(`${BASE}/admin`);
    await ada.page.getByRole('heading', { name: '고객이 어떻게 쓰고 있나요?' }).waitFor();
    await ada.page.getByText('전체 고객').waitFor();
    assert.equal(await ada.page.locator('.admin-figure').count(), 6);
    assert.equal(await ada.page.locator('.admin-chart svg').count(), 2);
    assert.equal(await ada.page.locator('.admin-chart').first().locator('rect').count(), 30);
    await axeCheck(ada.page);
    await shot(ada.page, 'admin-overview');
  });

  await step('a bad period and page in the address read as 30 days and page 1', async () => {
    await ada.page.goto(`${BASE}/admin?days=14&page=00012&view=users`);
    await ada.page.getByText('한국시간 · 오늘 포함 30일').waitFor();
    assert.equal(await ada.page.getByLabel('조회 기간').inputValue(), '30');
    await ada.page.getByText(/전체 \d+건 · 1페이지/).waitFor();
  });

  await step('the teams tab finds the demo team by name, from the keyboard', async () => {
    await ada.page.getByRole('button', { name: '고객·팀 사용량' }).click();
    await ada.page.waitForURL((u) => u.searchParams.get('view') === 'teams' && !u.searchParams.has('page'));
    const search = ada.page.getByRole('searchbox', { name: '팀·고객 이름·이메일' });
    await search.focus();
    await ada.page.keyboard.type('Demo');
    await ada.page.keyboard.press('Enter');
    await ada.page.waitForURL((u) => u.searchParams.get('q') === 'Demo');
    await ada.page.getByRole('cell', { name: /Demo Team/ }).waitFor();
    await ada.page.getByText('전체 1건 · 1페이지').waitFor();
    assert.equal(await ada.page.getByRole('button', { name: '다음' }).isDisabled(), true);
    await axeCheck(ada.page);
  });

  await step('at 800 px in the dark theme the operations view passes axe', async () => {
    const narrow = await signIn(browser, 'ada', { viewport: { width: 800, height: 700 }, colorScheme: 'dark' });
    await narrow.page.goto(`${BASE}/admin?view=operations`);
    await narrow.page.getByText('구독 상태').waitFor();
    await axeCheck(narrow.page);
    await narrow.context.close();
  });

  await step('operations: the notices of sign-ups and payments with their delivery states', async () => {
    // Ada paid in the billing flow; its notice went out. A sign-up while sends fail uses all six tries.
    assert.equal((await apiAs(ada.page, 'POST', '/dev/operator-mail/mode', { mode: 'down' })).status, 204);
    const tag = Date.now().toString(36);
    const signup = await apiAs(ada.page, 'POST', '/auth/register', {
      email: `late${tag}@example.com`,
      password: 'correct horse battery',
      name: `Late ${tag}`,
      handle: `late${tag}`,
      session: 'token',
    });
    assert.equal(signup.status, 200);
    for (let i = 0; i < 6; i += 1) await apiAs(ada.page, 'POST', '/dev/operator-mail/deliver');
    assert.equal((await apiAs(ada.page, 'POST', '/dev/operator-mail/mode', { mode: 'ok' })).status, 204);
    await ada.page.goto(`${BASE}/admin?view=operations`);
    await ada.page.getByText('수신처·메일 서비스 설정됨').waitFor();
    const failed = ada.page.getByRole('row', { name: new RegExp(`Late ${tag}`) });
    await failed.getByRole('cell', { name: '확인 필요' }).waitFor();
    await failed.getByRole('cell', { name: '6 / 6' }).waitFor();
    await failed.getByText('메일 서비스 연결 실패').waitFor();
    const paid = ada.page.getByRole('row', { name: /결제 안내 · Subscription paid/ });
    await paid.getByRole('cell', { name: '발송 완료' }).waitFor();
    await axeCheck(ada.page);
  });

  await step('Ben is no operator: the gate, and 403 from the server', async () => {
    const ben = await signIn(browser, 'ben');
    await ben.page.goto(`${BASE}/admin`);
    await ben.page.getByText('운영 관리자 권한이 필요합니다').waitFor();
    assert.equal((await apiAs(ben.page, 'GET', '/admin/overview?days=30')).status, 403);
    await axeCheck(ben.page);
    await ben.context.close();
  });

  await ada.context.close();
}
