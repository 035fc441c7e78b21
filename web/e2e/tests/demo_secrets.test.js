// What the demo server keeps of its users' secrets is its own account's
// alone: the password list it prints, the same list as JSON for the
// scenarios, and the stand-in's account database (every password's hash)
// with its write-ahead files.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');

const mode = (file) => (fs.statSync(file).mode & 0o777).toString(8);

test("the demo's passwords and the account database are readable by their owner alone", () => {
  const config = process.env.TUNORA_WEB_RADIO_CONFIG;
  expect(config, 'TUNORA_WEB_RADIO_CONFIG from serve.sh').toBeTruthy();
  const work = path.dirname(config);
  const passwords = JSON.parse(process.env.TUNORA_DEMO_USERS).map((user) => user.password);
  expect(passwords.length).toBeGreaterThan(0);

  // Every plain file of the server's folder that holds a demo password.
  const holders = fs.readdirSync(work).map((name) => path.join(work, name)).filter((file) => {
    const status = fs.lstatSync(file);
    if (!status.isFile() || status.size > 1 << 20) return false;
    const text = fs.readFileSync(file, 'utf8');
    return passwords.some((password) => text.includes(password));
  });
  expect(holders.map((file) => path.basename(file)).sort()).toEqual(expect.arrayContaining(['users.json', 'users.txt']));

  const root = process.env.TUNORA_SIM_ROOT;
  const database = ['appliance.db', 'appliance.db-wal', 'appliance.db-shm']
    .map((name) => path.join(root, name))
    .filter((file) => fs.existsSync(file));
  expect(database).toContain(path.join(root, 'appliance.db'));

  for (const file of [...holders, ...database]) expect.soft(mode(file), `mode of ${file}`).toBe('600');
});
