// The REST API for music apps, driven by a client written by others (the
// npm package subsonic-api) with token and apiKey authentication: every
// JSON answer checked against the OpenSubsonic description, the same call's
// XML answer read and compared with it, the ids of one call resolved by the
// next, and a table of bad input, another user's songs and playlists among it.
const crypto = require('crypto');
const fs = require('fs');
const { test, expect, request: playwrightRequest } = require('@playwright/test');
const { demoUser, songFile, seekOffset } = require('./support/appliance');
const { schemaErrors, parseXml, xmlDifferences } = require('./support/opensubsonic');
const { send } = require('./support/loopback');

const base = process.env.TUNORA_WEB_URL;
const webUI = `${base}/3rdparty/Tunora/webUI/`;
const alice = demoUser({ personal: true });
const bob = demoUser({ personal: false });

// A page session of user, and an app password made through it.
async function appPassword(user, name) {
  const page = await playwrightRequest.newContext({ baseURL: webUI, extraHTTPHeaders: { Origin: base } });
  const login = await page.post('login.cgi', { form: { user: user.user, password: user.password } });
  expect(login.status()).toBe(200);
  const made = await page.post('app_passwords.cgi', { form: { name } });
  expect(made.status()).toBe(200);
  return { page, ...(await made.json()) };
}

// Calls that change something are not sent twice: their XML form is left
// out (what they answer is compared through the reads that follow them).
const changing = new Set(['createPlaylist', 'updatePlaylist', 'deletePlaylist', 'star', 'unstar', 'setRating', 'scrobble']);

// Amperfy reads a date only with its milliseconds ("2026-09-27T17:17:27.000Z").
function datesWithoutMilliseconds(value, at = '') {
  if (Array.isArray(value)) return value.flatMap((item, i) => datesWithoutMilliseconds(item, `${at}[${i}]`));
  if (value === null || typeof value !== 'object') return [];
  return Object.entries(value).flatMap(([key, item]) => {
    const dated = ['created', 'changed', 'starred', 'played'].includes(key);
    if (dated && !/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(item)) return [`${at}.${key} is ${item}`];
    return datesWithoutMilliseconds(item, `${at}.${key}`);
  });
}

const endpointOf = (url) => new URL(url).pathname.replace(/^\/rest\//, '').replace(/\.view$/, '');

// A subsonic-api client whose every JSON answer is checked against the
// description and against the XML answer to the same call; what does not
// fit is collected in problems.
async function checkedClient(auth, problems) {
  const { SubsonicAPI } = await import('subsonic-api');
  const checkingFetch = async (url, init) => {
    const answer = await fetch(url, init);
    if (!(answer.headers.get('content-type') || '').startsWith('application/json')) return answer;
    const text = await answer.clone().text();
    const json = JSON.parse(text);
    const endpoint = endpointOf(url);
    for (const error of await schemaErrors(endpoint, json)) problems.push(`${endpoint}: ${error}`);
    for (const bad of datesWithoutMilliseconds(json)) problems.push(`${endpoint}: ${bad}`);
    if (changing.has(endpoint)) return answer;
    const xmlUrl = new URL(url);
    xmlUrl.searchParams.set('f', 'xml');
    const xml = await fetch(xmlUrl, init);
    expect(xml.headers.get('content-type')).toContain('text/xml');
    const parsed = parseXml(await xml.text())['subsonic-response'];
    if (parsed['@xmlns'] !== 'http://subsonic.org/restapi') problems.push(`${endpoint}: XML namespace`);
    // A random draw differs from call to call: only its size must agree.
    const drawn = endpoint === 'getRandomSongs' || new URL(url).searchParams.get('type') === 'random';
    if (drawn) {
      const list = endpoint === 'getRandomSongs' ? ['randomSongs', 'song'] : ['albumList2', 'album'];
      const count = (json['subsonic-response'][list[0]][list[1]] || []).length;
      const xmlItems = parsed[list[0]][list[1]];
      if ((xmlItems === undefined ? 0 : [].concat(xmlItems).length) !== count) problems.push(`${endpoint}: XML count`);
      return answer;
    }
    for (const difference of xmlDifferences(json['subsonic-response'], parsed)) problems.push(`${endpoint}: ${difference}`);
    return answer;
  };
  return new SubsonicAPI({ url: base, auth, fetch: checkingFetch });
}

// A raw call with the given parameters (credentials included): the answer's
// "subsonic-response" in JSON. With `from`, sent from that loopback address.
async function call(endpoint, params, from) {
  const url = new URL(`${base}/rest/${endpoint}`);
  for (const [name, value] of Object.entries({ v: '1.16.1', c: 'tunora-test', f: 'json', ...params }))
    for (const one of [].concat(value)) url.searchParams.append(name, String(one));
  if (from) {
    const answer = await send(url.pathname + url.search, { from, maxBytes: 1 << 20 });
    return JSON.parse(answer.body.toString())['subsonic-response'];
  }
  const answer = await fetch(url);
  return (await answer.json())['subsonic-response'];
}

// Wrong credentials count in the login throttle of their address, as the
// page's failed logins do: sent from an address of their own, so the
// scenarios after this one still log alice in from 127.0.0.1.
const GUESSER = '127.0.0.9';

function tokenOf(user, password) {
  const s = crypto.randomBytes(6).toString('hex');
  return { u: user, t: crypto.createHash('md5').update(password + s).digest('hex'), s };
}

test.describe('the REST API for music apps', () => {
  let aliceApp;
  let bobApp;

  test.beforeAll(async () => {
    aliceApp = await appPassword(alice, 'REST walk');
    bobApp = await appPassword(bob, 'REST walk');
  });

  test.afterAll(async () => {
    for (const app of [aliceApp, bobApp]) await app.page.dispose();
  });

  for (const mechanism of ['token', 'apiKey']) {
    test(`every endpoint answers as described, in JSON and XML alike (${mechanism})`, async () => {
      const problems = [];
      const auth =
        mechanism === 'token' ? { username: alice.user, password: aliceApp.password } : { apiKey: aliceApp.password };
      const api = await checkedClient(auth, problems);

      expect((await api.ping()).status).toBe('ok');
      expect((await api.getLicense()).license.valid).toBe(true);
      const extensions = (await api.getOpenSubsonicExtensions()).openSubsonicExtensions.map((e) => e.name);
      expect(extensions).toEqual(expect.arrayContaining(['apiKeyAuthentication', 'formPost', 'songLyrics']));
      expect((await api.getMusicFolders()).musicFolders.musicFolder.length).toBeGreaterThan(0);
      expect((await api.getUser({ username: alice.user })).user.username).toBe(alice.user);

      const indexes = (await api.getIndexes()).indexes.index;
      const artists = (await api.getArtists()).artists.index.flatMap((index) => index.artist);
      expect(indexes.flatMap((index) => index.artist).map((a) => a.id)).toEqual(artists.map((a) => a.id));
      const artist = (await api.getArtist({ id: artists[0].id })).artist;
      const folder = (await api.getMusicDirectory({ id: artist.id })).directory;
      expect(folder.child.map((c) => c.id)).toEqual(artist.album.map((a) => a.id));
      const album = (await api.getAlbum({ id: artist.album[0].id })).album;
      const albumFolder = (await api.getMusicDirectory({ id: album.id })).directory;
      expect(albumFolder.child.map((c) => c.id)).toEqual(album.song.map((s) => s.id));
      const song = (await api.getSong({ id: album.song[0].id })).song;
      expect(song).toEqual(album.song[0]);
      const genres = (await api.getGenres()).genres.genre;
      expect(genres.length).toBeGreaterThan(0);

      for (const type of ['random', 'newest', 'frequent', 'recent', 'starred', 'alphabeticalByName', 'alphabeticalByArtist'])
        await api.getAlbumList2({ type, size: 5 });
      await api.getAlbumList2({ type: 'byYear', fromYear: 1900, toYear: 2100 });
      const byGenre = (await api.getAlbumList2({ type: 'byGenre', genre: genres[0].value, size: 500 })).albumList2.album;
      expect(byGenre.length).toBe(genres[0].albumCount);
      expect((await api.getRandomSongs({ size: 3 })).randomSongs.song.length).toBe(3);
      const found = (await api.search3({ query: song.title.slice(0, 4) })).searchResult3;
      expect(found.song.map((s) => s.id)).toContain(song.id);

      await api.star({ id: song.id, albumId: album.id, artistId: artist.id });
      const starred = (await api.getStarred2()).starred2;
      expect(starred.song.map((s) => s.id)).toContain(song.id);
      expect(starred.album.map((a) => a.id)).toContain(album.id);
      expect(starred.artist.map((a) => a.id)).toContain(artist.id);
      expect((await api.getAlbumList2({ type: 'starred' })).albumList2.album.map((a) => a.id)).toContain(album.id);
      await api.unstar({ id: song.id, albumId: album.id, artistId: artist.id });
      expect((await api.getStarred2()).starred2.song.map((s) => s.id)).not.toContain(song.id);
      await api.setRating({ id: song.id, rating: 4 });
      expect((await api.getSong({ id: song.id })).song.userRating).toBe(4);
      await api.setRating({ id: song.id, rating: 0 });
      await api.scrobble({ id: song.id, submission: false });
      const before = (await api.getSong({ id: song.id })).song.playCount || 0;
      await api.scrobble({ id: song.id, submission: true, time: Date.now() });
      expect((await api.getSong({ id: song.id })).song.playCount).toBe(before + 1);
      expect((await api.getAlbumList2({ type: 'recent' })).albumList2.album.map((a) => a.id)).toContain(album.id);
      expect((await api.getAlbumList2({ type: 'frequent' })).albumList2.album.map((a) => a.id)).toContain(album.id);

      const lyrics = (await api.getLyricsBySongId({ id: song.id })).lyricsList;
      expect(Array.isArray(lyrics.structuredLyrics)).toBe(true);
      const stations = (await api.getInternetRadioStations()).internetRadioStations.internetRadioStation;
      // The appliance's own radio plays through the page's session only: no app gets its loopback address.
      for (const station of stations) expect(station.streamUrl).toMatch(/^https?:\/\/(?!127\.0\.0\.1)/);

      const playlists = (await api.getPlaylists()).playlists.playlist;
      expect(playlists.length).toBeGreaterThan(0);
      await api.getPlaylist({ id: playlists[0].id });

      const stream = await api.stream({ id: song.id });
      expect(stream.status).toBe(200);
      expect(Number(stream.headers.get('content-length'))).toBe(song.size);
      expect((await stream.arrayBuffer()).byteLength).toBe(song.size);
      const download = await api.download({ id: song.id });
      expect(Buffer.from(await download.arrayBuffer())).toEqual(fs.readFileSync(songFile(alice.user, song.id)));
      const cover = await api.getCoverArt({ id: album.coverArt, size: 64 });
      expect(cover.status).toBe(200);
      expect(cover.headers.get('content-type')).toMatch(/^image\//);
      expect((await api.getCoverArt({ id: artist.id })).headers.get('content-type')).toMatch(/^image\//);

      expect(problems).toEqual([]);
    });
  }

  test('ids lead from artists to a song that streams; counts and durations agree', async () => {
    const problems = [];
    const api = await checkedClient({ username: alice.user, password: aliceApp.password }, problems);
    const artists = (await api.getArtists()).artists.index.flatMap((index) => index.artist);
    let songs = 0;
    for (const listed of artists) {
      const artist = (await api.getArtist({ id: listed.id })).artist;
      expect(artist.album.length).toBe(listed.albumCount);
      for (const summary of artist.album) {
        const album = (await api.getAlbum({ id: summary.id })).album;
        expect(album.song.length).toBe(summary.songCount);
        expect(album.song.reduce((sum, s) => sum + s.duration, 0)).toBe(album.duration);
        for (const s of album.song) {
          expect(s.albumId).toBe(album.id);
          expect(s.artistId).toBe(artist.id);
        }
        songs += album.song.length;
      }
    }
    // Every song of the user's libraries is in exactly one album.
    const all = (await api.search3({ query: '', songCount: 500, albumCount: 0, artistCount: 0 })).searchResult3.song;
    expect(all.length).toBe(songs);
    expect(problems).toEqual([]);
  });

  test('paging by offset neither skips nor repeats', async () => {
    const api = await checkedClient({ apiKey: aliceApp.password }, []);
    const whole = (await api.getAlbumList2({ type: 'alphabeticalByName', size: 500 })).albumList2.album.map((a) => a.id);
    expect(whole.length).toBeGreaterThan(3);
    const paged = [];
    for (let offset = 0; ; offset += 2) {
      const page = (await api.getAlbumList2({ type: 'alphabeticalByName', size: 2, offset })).albumList2.album;
      if (page.length === 0) break;
      paged.push(...page.map((a) => a.id));
    }
    expect(paged).toEqual(whole);
    const names = (await api.getAlbumList2({ type: 'alphabeticalByName', size: 500 })).albumList2.album.map((a) => a.name);
    expect([...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))).toEqual(names);

    const songs = (await api.search3({ query: '', songCount: 500, artistCount: 0, albumCount: 0 })).searchResult3.song;
    const pagedSongs = [];
    for (let songOffset = 0; songOffset < songs.length + 3; songOffset += 3)
      pagedSongs.push(...(await api.search3({ query: '', songCount: 3, songOffset })).searchResult3.song.map((s) => s.id));
    expect(pagedSongs).toEqual(songs.map((s) => s.id));
  });

  test('a playlist round trip: create, rename, add, remove by index, delete, then 70', async () => {
    const problems = [];
    const api = await checkedClient({ username: alice.user, password: aliceApp.password }, problems);
    const songs = (await api.search3({ query: '', songCount: 4 })).searchResult3.song.map((s) => s.id);
    const made = (await api.createPlaylist({ name: 'REST trip', songId: songs.slice(0, 2) })).playlist;
    expect(made.entry.map((e) => e.id)).toEqual(songs.slice(0, 2));
    await api.updatePlaylist({
      playlistId: made.id,
      name: 'REST trip 2',
      songIdToAdd: [songs[2], songs[3]],
      songIndexToRemove: [0],
    });
    const listed = (await api.getPlaylists()).playlists.playlist.find((p) => p.name === 'REST trip 2');
    expect(listed).toBeTruthy();
    const changed = (await api.getPlaylist({ id: listed.id })).playlist;
    expect(changed.entry.map((e) => e.id)).toEqual([songs[1], songs[2], songs[3]]);
    expect(changed.songCount).toBe(3);
    expect(changed.duration).toBe(changed.entry.reduce((sum, e) => sum + e.duration, 0));
    await api.deletePlaylist({ id: listed.id });
    const gone = await call('getPlaylist', { apiKey: aliceApp.password, id: listed.id });
    expect(gone.error.code).toBe(70);
    expect(problems).toEqual([]);
  });

  test('stream and download answer ranges; timeOffset starts at the library seek offset', async () => {
    const auth = { apiKey: aliceApp.password };
    const song = (await call('search3', { ...auth, query: '', songCount: 1 })).searchResult3.song[0];
    const url = (endpoint, extra = '') =>
      `${base}/rest/${endpoint}.view?v=1.16.1&c=t&apiKey=${aliceApp.password}&id=${song.id}${extra}`;
    const ranged = await fetch(url('stream'), { headers: { Range: 'bytes=100-199' } });
    expect(ranged.status).toBe(206);
    expect(ranged.headers.get('content-range')).toBe(`bytes 100-199/${song.size}`);
    const file = fs.readFileSync(songFile(alice.user, song.id));
    expect(Buffer.from(await ranged.arrayBuffer())).toEqual(file.subarray(100, 200));
    const head = await fetch(url('download'), { method: 'HEAD' });
    expect(head.status).toBe(200);
    expect(Number(head.headers.get('content-length'))).toBe(song.size);
    const seek = seekOffset(songFile(alice.user, song.id), 30);
    const late = await fetch(url('stream', '&timeOffset=30'));
    expect(late.headers.get('x-tunora-start-offset')).toBe(String(seek.offset));
    expect(Buffer.from(await late.arrayBuffer())).toEqual(file.subarray(seek.offset));
  });

  test('bad input, wrong credentials and other users\' music get the documented errors', async () => {
    const key = { apiKey: aliceApp.password };
    const bobKey = { apiKey: bobApp.password };
    const personalSong = 'PersonalLibrary_1';
    const personalPlaylist = `pl-${Buffer.from(`preference/${alice.user}/Road trip`).toString('hex')}`;
    const sharedPlaylist = `pl-${Buffer.from('shared/Demo Mix').toString('hex')}`;
    const personalAlbum = (await call('getSong', { ...key, id: personalSong })).song.albumId;
    const revoked = await appPassword(alice, 'revoked');
    await revoked.page.post('app_passwords.cgi', { form: { delete: revoked.id } });
    await revoked.page.dispose();
    const cases = [
      ['unknown song', 'getSong', { ...key, id: '999999' }, 70],
      ['unknown album', 'getAlbum', { ...key, id: 'al-5a5a-5a5a' }, 70],
      ['malformed id', 'getArtist', { ...key, id: '../etc' }, 70],
      ['unknown endpoint', 'getNothing', key, 70],
      ['missing id', 'getAlbum', key, 10],
      ['missing type', 'getAlbumList2', key, 10],
      ['no credentials', 'ping', {}, 10],
      ['user without secret', 'ping', { u: alice.user }, 10],
      ['wrong password', 'ping', { u: alice.user, p: 'not-it' }, 40, GUESSER],
      ['wrong token', 'ping', { ...tokenOf(alice.user, 'not-it') }, 40, GUESSER],
      ['the appliance password', 'ping', { u: alice.user, p: alice.password }, 40, GUESSER],
      ['the appliance password as a token', 'ping', tokenOf(alice.user, alice.password), 40, GUESSER],
      ['a revoked app password', 'ping', { u: alice.user, p: revoked.password }, 40, GUESSER],
      ['a revoked apiKey', 'ping', { apiKey: revoked.password }, 44, GUESSER],
      ['apiKey beside u', 'ping', { ...key, u: alice.user }, 43],
      ['a newer protocol', 'ping', { ...key, v: '1.17.0' }, 30],
      ['an older major protocol', 'ping', { ...key, v: '0.9.0' }, 20],
      ['size not a number', 'getAlbumList2', { ...key, type: 'newest', size: 'ten' }, 0],
      ['offset not a number', 'search3', { ...key, query: '', songOffset: '1e3' }, 0],
      ['maxBitRate not a number', 'stream', { ...key, id: '1', maxBitRate: 'fast' }, 0],
      ['negative timeOffset', 'stream', { ...key, id: '1', timeOffset: '-5' }, 0],
      ['timeOffset beyond a day', 'stream', { ...key, id: '1', timeOffset: '90000' }, 0],
      ['unknown list type', 'getAlbumList2', { ...key, type: 'loudest' }, 0],
      ['another user', 'getUser', { ...key, username: bob.user }, 50],
      ['a rating above 5', 'setRating', { ...key, id: '1', rating: 6 }, 0],
      ['a rating missing', 'setRating', { ...key, id: '1' }, 10],
      ['a star of nothing', 'star', key, 10],
      ['a scrobble time not a number', 'scrobble', { ...key, id: '1', time: 'noon' }, 0],
      ['a personal song of another user', 'getSong', { ...bobKey, id: personalSong }, 70],
      ['... streamed', 'stream', { ...bobKey, id: personalSong }, 70],
      ['... downloaded', 'download', { ...bobKey, id: personalSong }, 70],
      ['... its cover', 'getCoverArt', { ...bobKey, id: personalSong }, 70],
      ['... its album', 'getAlbum', { ...bobKey, id: personalAlbum }, 70],
      ['... its album\'s cover', 'getCoverArt', { ...bobKey, id: personalAlbum }, 70],
      ['... its lyrics', 'getLyricsBySongId', { ...bobKey, id: personalSong }, 70],
      ['... starred', 'star', { ...bobKey, id: personalSong }, 70],
      ['... rated', 'setRating', { ...bobKey, id: personalSong, rating: 3 }, 70],
      ['... scrobbled', 'scrobble', { ...bobKey, id: personalSong }, 70],
      ['... into a new playlist', 'createPlaylist', { ...bobKey, name: 'stolen', songId: personalSong }, 70],
      ['another user\'s playlist', 'getPlaylist', { ...bobKey, id: personalPlaylist }, 70],
      ['... changed', 'updatePlaylist', { ...bobKey, playlistId: personalPlaylist, name: 'mine' }, 70],
      ['... deleted', 'deletePlaylist', { ...bobKey, id: personalPlaylist }, 70],
      ['a shared playlist renamed by another than its creator', 'updatePlaylist',
        { ...bobKey, playlistId: sharedPlaylist, name: 'Bob Mix' }, 50],
      ['... deleted', 'deletePlaylist', { ...bobKey, id: sharedPlaylist }, 50],
    ];
    const wrong = [];
    for (const [name, endpoint, params, code, from] of cases) {
      const answer = await call(endpoint, params, from);
      const got = answer.status === 'failed' ? answer.error.code : 'ok';
      if (got !== code) wrong.push(`${name}: ${got} for ${code}`);
      for (const error of await schemaErrors('ping', { 'subsonic-response': answer })) wrong.push(`${name}: ${error}`);
    }
    expect(wrong).toEqual([]);
    // Alice's playlist is still there, and appears in no list of Bob's.
    expect((await call('getPlaylist', { ...key, id: personalPlaylist })).playlist.name).toBe('Road trip');
    expect((await call('getPlaylist', { ...bobKey, id: sharedPlaylist })).playlist.name).toBe('Demo Mix');
    const bobs = await call('getPlaylists', bobKey);
    expect(bobs.playlists.playlist.map((p) => p.id)).not.toContain(personalPlaylist);
    const everything = (await call('search3', { ...bobKey, query: '', songCount: 500 })).searchResult3;
    expect(everything.song.filter((s) => s.id.startsWith('PersonalLibrary_'))).toEqual([]);
    // Odd sizes are cut into range rather than refused.
    const big = await call('getAlbumList2', { ...key, type: 'newest', size: 100000, offset: -3 });
    expect(big.status).toBe('ok');
  });

  test('embedded lyrics, plain and synchronised, as structured lyrics', async () => {
    const problems = [];
    const api = await checkedClient({ apiKey: aliceApp.password }, problems);
    const songs = (await api.search3({ query: '', songCount: 500 })).searchResult3.song;
    const found = [];
    for (const song of songs) {
      const lyrics = (await api.getLyricsBySongId({ id: song.id })).lyricsList.structuredLyrics;
      if (lyrics.length > 0) found.push({ song, lyrics: lyrics[0] });
    }
    expect(found.length).toBeGreaterThan(0);
    const synced = found.find((f) => f.lyrics.synced);
    expect(synced).toBeTruthy();
    expect(synced.lyrics.line.every((line) => Number.isInteger(line.start))).toBe(true);
    const plain = found.find((f) => !f.lyrics.synced);
    if (plain) expect(plain.lyrics.line.every((line) => line.start === undefined)).toBe(true);
    for (const { song, lyrics } of found) expect(lyrics.displayTitle).toBe(song.title);
    expect(problems).toEqual([]);
  });

  test('maxBitRate below the song\'s rate re-encodes; estimateContentLength gives the length sent', async () => {
    const auth = `v=1.16.1&c=t&apiKey=${aliceApp.password}`;
    const song = (await call('search3', { apiKey: aliceApp.password, query: '', songCount: 1 })).searchResult3.song[0];
    const stream = (extra) => fetch(`${base}/rest/stream.view?${auth}&id=${song.id}${extra}`);
    const raw = await stream(`&maxBitRate=${song.bitRate}`);
    expect(raw.headers.get('x-tunora-transcoded-kbps')).toBeNull();
    expect((await raw.arrayBuffer()).byteLength).toBe(song.size);
    const low = await stream('&maxBitRate=64&estimateContentLength=true&timeOffset=60');
    expect(low.status).toBe(200);
    expect(low.headers.get('x-tunora-transcoded-kbps')).toBe('64');
    const length = Number(low.headers.get('content-length'));
    expect(length).toBe(Math.ceil((song.duration - 60) * 64 * 125));
    const body = Buffer.from(await low.arrayBuffer());
    expect(body.length).toBe(length);
    // An MPEG audio frame header at the start: what was sent is MP3.
    expect(body[0]).toBe(0xff);
    expect(body[1] & 0xe0).toBe(0xe0);
    const asIs = await stream('&maxBitRate=64&format=raw');
    expect((await asIs.arrayBuffer()).byteLength).toBe(song.size);
  });

  test('a form POST answers as a GET', async () => {
    const body = new URLSearchParams({ v: '1.16.1', c: 't', f: 'json', apiKey: aliceApp.password, type: 'newest' });
    const answer = await fetch(`${base}/rest/getAlbumList2.view`, { method: 'POST', body });
    const json = await answer.json();
    expect(await schemaErrors('getAlbumList2', json)).toEqual([]);
    expect(json['subsonic-response'].albumList2.album.length).toBeGreaterThan(0);
  });
});
