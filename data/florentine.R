# Marriage and business ties among sixteen Florentine families of the early
# fifteenth century (Breiger and Pattison 1986; Padgett and Ansell 1993).
# Both relations are undirected; the edge lists are entered as published.
florentine <- local({
  families <- c("Acciaiuoli", "Albizzi", "Barbadori", "Bischeri", "Castellani",
                "Ginori", "Guadagni", "Lamberteschi", "Medici", "Pazzi",
                "Peruzzi", "Pucci", "Ridolfi", "Salviati", "Strozzi",
                "Tornabuoni")
  marriage <- c("Acciaiuoli", "Medici",
                "Albizzi", "Ginori",
                "Albizzi", "Guadagni",
                "Albizzi", "Medici",
                "Barbadori", "Castellani",
                "Barbadori", "Medici",
                "Bischeri", "Guadagni",
                "Bischeri", "Peruzzi",
                "Bischeri", "Strozzi",
                "Castellani", "Peruzzi",
                "Castellani", "Strozzi",
                "Guadagni", "Lamberteschi",
                "Guadagni", "Tornabuoni",
                "Medici", "Ridolfi",
                "Medici", "Salviati",
                "Medici", "Tornabuoni",
                "Pazzi", "Salviati",
                "Peruzzi", "Strozzi",
                "Ridolfi", "Strozzi",
                "Ridolfi", "Tornabuoni")
  business <- c("Barbadori", "Castellani",
                "Barbadori", "Ginori",
                "Barbadori", "Medici",
                "Barbadori", "Peruzzi",
                "Bischeri", "Guadagni",
                "Bischeri", "Lamberteschi",
                "Bischeri", "Peruzzi",
                "Castellani", "Lamberteschi",
                "Castellani", "Peruzzi",
                "Ginori", "Medici",
                "Guadagni", "Lamberteschi",
                "Lamberteschi", "Peruzzi",
                "Medici", "Pazzi",
                "Medici", "Salviati",
                "Medici", "Tornabuoni")
  n <- length(families)
  net <- array(0, c(n, n, 2),
               list(families, families, c("marriage", "business")))
  for (r in 1:2) {
    ends <- matrix(match(list(marriage, business)[[r]], families), ncol = 2,
                   byrow = TRUE)
    net[cbind(ends, r)] <- 1
    net[cbind(ends[, 2:1], r)] <- 1
  }
  net
})
