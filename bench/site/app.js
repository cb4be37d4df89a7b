// The benchmark's stand-in for the community site: builds a page of the same kind (side bar,
// banner, a grid of playlists, a song list, a player bar) and reports its first frame to the
// server it came from: the second animation frame after load, when the first one is on screen.
(function () {
  'use strict'
  const words = ['夜空', '城市', '旋律', '海风', '晚安', '星光', '回声', '雨天', '远方', '心跳',
    '午后', '薄荷', '流年', '微光', '旧梦', '晨曦']
  let seed = 7
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) % n)
  const name = (k) => Array.from({ length: k }, () => words[rand(words.length)]).join('')
  const hue = () => rand(360)
  const el = (tag, props, ...children) => {
    const node = document.createElement(tag)
    Object.assign(node, props || {})
    for (const child of children) node.append(child)
    return node
  }

  function build() {
    const nav = document.getElementById('nav')
    for (const label of ['发现音乐', '播客', '视频', '关注', '直播', '私人漫游', '我喜欢的音乐',
      '最近播放', '我的收藏', '本地与下载']) {
      nav.append(el('a', { href: '#', textContent: label, className: label === '发现音乐' ? 'on' : '' }))
    }
    document.getElementById('banner').textContent = name(3) + ' · 本周新歌'
    const grid = document.getElementById('grid')
    for (let i = 0; i < 48; i++) {
      const art = el('div', { className: 'art' }, el('span', { textContent: (rand(9000) + 100) + '万' }))
      art.style.background = `linear-gradient(${rand(180)}deg,hsl(${hue()} 80% 55%),hsl(${hue()} 70% 30%))`
      grid.append(el('div', { className: 'card' }, art, el('p', { textContent: name(2) + '｜' + name(4) })))
    }
    const songs = document.getElementById('songs')
    for (let i = 1; i <= 120; i++) {
      const minutes = 2 + rand(4)
      const seconds = String(rand(60)).padStart(2, '0')
      songs.append(el('li', {}, String(i).padStart(2, '0'), el('b', { textContent: name(2) }),
        name(1) + ' / ' + name(1), `${minutes}:${seconds}`))
    }
    document.querySelector('.player b').textContent = name(2)
    document.querySelector('.player span').textContent = name(1)
  }

  build()
  addEventListener('load', () => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      // Also in the machine's wall clock, which the benchmark shares: the report itself may be
      // held up by a slow network.
      const now = performance.now()
      fetch(`/site/frame?at=${Math.round(now)}&shown=${performance.timeOrigin + now}`, { cache: 'no-store' })
    }))
  })
})()
