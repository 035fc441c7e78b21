// What the scenarios know about the demo appliance that serve.sh started:
// its users, the host tool for asking the library directly, and its files.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through scripts/serve.sh --run`);
  return value;
}

const users = JSON.parse(required('TUNORA_DEMO_USERS'));

// The first demo user who has (or has not) a personal library.
function demoUser({ personal }) {
  const user = users.find((entry) => Boolean(entry.personal) === personal && !entry.admin);
  if (!user) throw new Error(`the demo appliance has no user with personal=${personal}`);
  return user;
}

// Runs the host tool on the same appliance and answers its JSON report.
function tool(...args) {
  const output = execFileSync(required('TUNORA_TOOL'), ['--json', ...args], {
    env: { ...process.env, TUNORA_SIM_ROOT: required('TUNORA_SIM_ROOT') },
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
  });
  return JSON.parse(output);
}

// The file behind a song id, as the library resolves it for that user.
function songFile(user, id) {
  const personal = id.startsWith('PersonalLibrary_');
  const number = personal ? id.slice('PersonalLibrary_'.length) : id;
  const report = tool('local', personal ? 'personal' : 'shared', user, number);
  const record = report.records && report.records[0];
  if (!record || !record.path) throw new Error(`the library finds no file for song ${id} of ${user}`);
  return record.path;
}

// Where seeking `seconds` into an MP3 file must start: the frame count for
// that time from the first frame's sample rate, then the library's offset.
function seekOffset(file, seconds) {
  const first = tool('frames', file).frames[0];
  const samplesPerFrame = first.layer === 1 ? 384 : first.layer === 3 && first.version !== 1 ? 576 : 1152;
  const frames = Math.floor((seconds * first.sampleRate) / samplesPerFrame);
  return { frames, offset: tool('seek', file, String(frames)).offset };
}

// Every file of that name below the appliance and the shared music folder.
function findFiles(name) {
  const roots = [required('TUNORA_SIM_ROOT')];
  try {
    roots.push(fs.realpathSync('/var/services/music'));
  } catch {
    // No shared music link in this namespace: the appliance root covers it.
  }
  const found = new Set();
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name === name) found.add(fs.realpathSync(full));
    }
  };
  roots.forEach(walk);
  return [...found];
}

module.exports = { users, demoUser, tool, songFile, seekOffset, findFiles };
