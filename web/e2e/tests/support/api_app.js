// A music app of a user's: an app password made on the page, then the API
// with it. Each answer is checked against the OpenSubsonic description.
const { request: playwrightRequest, expect } = require('@playwright/test');
const { schemaErrors } = require('./opensubsonic');

const base = process.env.TUNORA_WEB_URL;

async function apiApp(user, name) {
  const page = await playwrightRequest.newContext({
    baseURL: `${base}/3rdparty/Tunora/webUI/`, extraHTTPHeaders: { Origin: base },
  });
  expect((await page.post('login.cgi', { form: { user: user.user, password: user.password } })).status()).toBe(200);
  const made = await page.post('app_passwords.cgi', { form: { name } });
  expect(made.status()).toBe(200);
  const { password } = await made.json();
  await page.dispose();
  return async (endpoint, params = {}) => {
    const query = new URLSearchParams({ v: '1.16.1', c: 'Amperfy', f: 'json', apiKey: password });
    for (const [param, value] of Object.entries(params)) {
      for (const one of [].concat(value)) query.append(param, String(one));
    }
    const answer = await fetch(`${base}/rest/${endpoint}?${query}`);
    expect(answer.status).toBe(200);
    const json = await answer.json();
    expect(await schemaErrors(endpoint, json)).toEqual([]);
    const body = json['subsonic-response'];
    expect(body.status, JSON.stringify(body)).toBe('ok');
    return body;
  };
}

module.exports = { apiApp };
