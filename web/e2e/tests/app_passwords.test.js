// App passwords on the page: made after the usual login, named for the
// app, the password shown once with the server address and the user to
// type in; an app logs in with it (the Subsonic API), the list says when and
// by which client, and a revoked one no longer opens anything.
const { test, expect, screenshot, expectTouchTargets, expectNoSidewaysScroll, login } = require('./support/phone');
const { demoUser } = require('./support/appliance');
const { send } = require('./support/loopback');

async function ping(request, user, password, client) {
  const query = new URLSearchParams({ u: user, p: password, c: client, v: '1.16.1', f: 'json' });
  const answer = await request.get(`/rest/ping.view?${query}`);
  return (await answer.json())['subsonic-response'];
}

test('an app password is made, shown once with server and user, used by an app, listed with its use, revoked',
     async ({ page, baseURL }) => {
  const alice = demoUser({ personal: true });
  await login(page, alice);
  await page.locator('#open-settings').click();
  await page.locator('#open-app-passwords').click();
  await expect(page.locator('body')).toHaveAttribute('data-screen', 'app-passwords');
  await expect(page.locator('#app-password-status')).not.toHaveText('Loading…');

  const name = `Amperfy ${Date.now()}`;
  await page.locator('#app-name').fill(name);
  await page.locator('#create-app-password').click();
  const password = (await page.locator('#app-password').textContent()).trim();
  expect(password.length).toBeGreaterThanOrEqual(16);
  expect(password).not.toBe(alice.password);
  await expect(page.locator('#app-server')).toHaveText(`${new URL(baseURL).origin}/`);
  await expect(page.locator('#app-user')).toHaveText(alice.user);
  const row = page.locator('#app-password-list > li', { hasText: name });
  await expect(row).toContainText('Not used yet');
  for (const size of [{ width: 390, height: 844 }, { width: 375, height: 667 }]) {
    await page.setViewportSize(size);
    await expectTouchTargets(page);
    await expectNoSidewaysScroll(page);
    await screenshot(page, `41-app-password-${size.width}x${size.height}`);
  }

  // An app logs in with it; the list then names the app.
  expect((await ping(page.request, alice.user, password, 'e2e-app')).status).toBe('ok');
  await page.reload();
  await expect(row).toContainText('by e2e-app');
  // Shown once: nowhere on the screen any more.
  await expect(page.locator('body')).not.toContainText(password);

  page.once('dialog', (dialog) => dialog.accept());
  await row.locator('button.revoke').click();
  await expect(row).toHaveCount(0);
  // From an address of its own: the failure counts in the login throttle,
  // which the later scenarios' logins from 127.0.0.1 must not meet.
  const query = new URLSearchParams({ u: alice.user, p: password, c: 'e2e-app', v: '1.16.1', f: 'json' });
  const answer = await send(`/rest/ping.view?${query}`, { from: '127.0.0.31' });
  const refused = JSON.parse(answer.body.toString())['subsonic-response'];
  expect([refused.status, refused.error && refused.error.code]).toEqual(['failed', 40]);
});

test('an empty name is refused on the page, and the server\'s refusal (too many) shows in words', async ({ page }) => {
  await login(page, demoUser({ personal: false }));
  await page.goto('/3rdparty/Tunora/webUI/#/app-passwords');
  await page.locator('#create-app-password').click();
  await expect(page.getByRole('alert')).toHaveText('Name it for the app, so you know which one to revoke.');
  page.expectedErrors.push(/status of 409/);
  let refused = null;
  for (let i = 0; i < 25 && !refused; i += 1) {
    await page.locator('#app-name').fill(`Spare ${i}`);
    const [answer] = await Promise.all([
      page.waitForResponse((response) => response.url().endsWith('/app_passwords.cgi')
        && response.request().method() === 'POST'),
      page.locator('#create-app-password').click(),
    ]);
    if (answer.status() === 409) refused = (await answer.json()).error;
  }
  expect(refused).toBeTruthy();
  await expect(page.getByRole('alert')).toHaveText(refused);
  // Revoke them all again, so the next run starts without.
  const list = page.locator('#app-password-list > li');
  page.on('dialog', (dialog) => dialog.accept());
  while (await list.count()) {
    const before = await list.count();
    await list.first().locator('button.revoke').click();
    await expect(list).toHaveCount(before - 1);
  }
});
